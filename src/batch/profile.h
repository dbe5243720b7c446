#pragma once

#include "batch/batch_run.h"
#include "batch/output_settings.h"
#include "core/atomic_file.h"
#include "core/settings.h"
#include "engine/render_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace mevo {

class SettingsStore;

// Everything that shapes a run's outputs, as one value: what the main window's controls, the
// state of its menus and dialogs and the output settings hold, or what mevobatch-cli's flags
// give. Kept by name as an output profile: one INI file per profile in profileFolder(), with
// the keys and groups of the settings table (profileSettings()).
//
// The defaults are those of the main window as it opens (and of the settings table).
struct Profile {
    QString name; // the profile's name; empty for settings that are not a stored profile

    bool resize = true;                            // chkResize
    std::optional<TargetSize> size = TargetSize{}; // txtW, txtH; nothing: a box holds no number
    int colorMode = 0;                             // the effect menu's colour mode
    std::int32_t adjustAmount = 0;
    std::int32_t blurAmount = 0;
    int rotateMode = 0;
    QString borderPath; // the border picture; empty: none

    bool textMarkOn = false; // chkInfoTxt
    TextMarkStyle textMark{QStringLiteral("Mevo图片批处理"), 9, 0, QStringLiteral("宋体")};
    int textPosition = -1; // cmbPos's index; -1: nothing chosen (drawn like a custom place)
    double textX = 0, textY = 0;
    bool imageMarkOn = false; // chkInfoImg
    QString markPath;         // kept while the switch is off, as the window keeps it
    int imagePosition = -1;   // cmbPosImg's index
    double markX = 0, markY = 0;

    OutputSettings output;                   // "输出设置…", the name template and the rules
    OutputFormat listed = OutputFormat::Jpg; // cmbEncode: the format unless output.format says
    int quality = 100;                       // iJPGQ
    bool renameOn = true;                    // chkRM
    QString prefix = QStringLiteral("R8P_"); // txtFileName

    bool operator==(const Profile&) const = default;
};

// The settings a profile holds, in the order its file lists them: the text watermark's
// [Options] keys and iJPGQ, every [Output] key and every [Job] key.
const QList<Setting>& profileSettings();
bool isProfileSetting(Setting setting);

// One value as its file states it.
QString profileValueText(const Profile& profile, Setting setting);
// Sets one value from its text as a file states it; why it cannot be used (in words) when
// it cannot, and then the profile is unchanged. A relative picture path (sBorder, sMark) is
// taken below `relativeTo` when that is given.
QString setProfileValue(Profile& profile, Setting setting, const QString& text,
                        const QString& relativeTo = {});

// What reading a profile file gave.
struct ProfileRead {
    // The defaults, overridden by every value the file states that could be used.
    Profile profile;
    // One line for each key or line that was skipped, naming the file, the line and the key.
    QStringList problems;
    // Why the file could not be read at all; the profile is then not to be used.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Reads a profile's text: `[Group]` lines, `key=value` lines (a value in double quotes may
// hold \" \\ \n \r \t and \uXXXX escapes), lines starting with ";" or "#" are comments.
// Unknown keys, keys that are no profile setting, keys in another group than theirs and
// values that do not read are reported and skipped; a value given twice counts the last time.
ProfileRead parseProfileText(const QByteArray& bytes, const QString& fileLabel,
                             const QString& relativeTo = {});
ProfileRead readProfileFile(const QString& path, const QString& relativeTo = {});
// The file's text: a comment saying what it is, then every key with its value.
QByteArray profileFileText(const Profile& profile);

// $XDG_CONFIG_HOME/mevobatch/profiles (beside the settings file).
QString profileFolder();
// Why a name cannot name a profile, in words; empty when it can. Refused: an empty name,
// blanks at either end, "/", "..", a leading ".", control characters, and names too long
// for a file name.
QString profileNameProblem(const QString& name);
QString profileFilePath(const QString& folder, const QString& name);
bool profileExists(const QString& folder, const QString& name);
// The profiles in the folder, by name (without regard to case).
QStringList profileNames(const QString& folder);
// Reads the named profile (its name set); the error says so when there is no such profile.
ProfileRead loadProfile(const QString& folder, const QString& name, const QString& relativeTo = {});
// Each returns why it failed, in words; empty on success. A profile is written atomically;
// an existing one is replaced only with `replace`. The folder is made when missing.
QString saveProfile(const QString& folder, const QString& name, const Profile& profile, bool replace);
QString renameProfile(const QString& folder, const QString& from, const QString& to, bool replace);
QString deleteProfile(const QString& folder, const QString& name);

// Copies the example profiles (every .ini file in `examples`) into the folder the first time
// only, so that an example the user deleted stays deleted. False when the folder could not
// be made.
bool installExampleProfiles(const QString& folder, const QString& examples);
// The shipped examples: the resource folder's "profiles".
QString exampleProfileFolder();

// The picture files a profile names that are missing (the border, and the watermark picture
// when its switch is on), each with what it is for.
QStringList missingProfileFiles(const Profile& profile);

// The format a profile's outputs are written in.
OutputFormat profileFormat(const Profile& profile);
// What the pipeline reads for one picture of the profile.
RenderSettings profileRenderSettings(const Profile& profile);
// One picture's options from a profile: everything but the output folder and the upload.
PictureOptions profilePictureOptions(const Profile& profile);

// The profiles a run of the main window makes, as the setting sRunProfiles keeps them:
// names joined by "/" (which no profile's name holds). Empty names are dropped, and a name
// given twice counts once.
QStringList runProfileList(const QString& stored);
QString runProfileText(const QStringList& names);

// The profile mevobatch-cli starts from: the window's first settings with the stored text
// watermark, quality and output settings.
Profile profileFromSettings(const SettingsStore& settings);

} // namespace mevo
