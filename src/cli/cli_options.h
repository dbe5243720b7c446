#pragma once

#include "batch/profile.h"
#include "batch/upload.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mevo {

class SettingsStore;

// The own server named on the command line or kept in the settings (the password is looked
// up later: from MEVOBATCH_FTP_PASSWORD or the keyring, never from a flag).
struct CliServer {
    QString ftpName;
    QString ftpUser;
    QString ftpDir;   // web root and picture folder together, as the network settings keep it
    QString httpBase; // empty: "http://" and the address after its "ftp://"
};

struct CliOptions {
    enum class Action { Run, Help, Version, ListProfiles };
    Action action = Action::Run;

    QStringList paths;
    // -r: a folder adds the pictures of its subfolders too, each with its relative folder.
    bool recursive = false;
    QString outputDir;

    // What shapes the outputs: one set per --profile, in the order given, each the stored
    // profile with the flags given after it; without --profile one set from the stored
    // settings and the flags. Never empty after a successful parse.
    QList<Profile> profiles;
    // Keys and lines of the profile files that were skipped, one line each.
    QStringList profileProblems;
    // Flags given before a --profile that the profile then replaces, one line each.
    QStringList notes;

    // --save-profile NAME: the (single) set above is stored under this name; an existing
    // profile is replaced only with --force. With no PATH the run only saves.
    std::optional<QString> saveProfile;
    bool force = false;
    // --report FILE.json: where the run's report goes (absolute); empty: none.
    QString reportPath;

    bool upload = false;
    // Flags that change the upload target; the rest comes from the settings.
    std::optional<QString> ftpUrl, ftpUser, ftpDir, httpBase;

    int jobs = 0;
    bool quiet = false;

    // Options of the settings store that shape ErrorLog.txt and PicURL.htm.
    int bSaveErr = 1;
    int bShowURL = 1;
    int bShowURLPic = 1;
};

struct ParsedCommandLine {
    CliOptions options;
    QString error; // a usage error: exit status 2
};

// Reads the arguments (without the program name) over the defaults of the settings store
// and of the main window's initial state. Profiles are read from `profiles` (a picture path
// in a profile that is relative lies in the program folder).
ParsedCommandLine parseCommandLine(const QStringList& arguments, const SettingsStore& settings,
                                   const QString& programFolder, const QString& profiles = profileFolder());

QString cliUsage();

} // namespace mevo
