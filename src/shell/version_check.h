#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace mevo {

class Dialogs;

struct DownloadOutcome {
    bool connected = false; // a connection to the server was made
    bool completed = false; // the file came down whole and replaced the local one
};

// What the version check works with.
struct VersionCheckContext {
    QWidget* window = nullptr; // shows the hourglass and takes no input while a download runs
    Dialogs* dialogs = nullptr;
    QString programFolder;
    QString versionText; // this program's version, major and minor written together: "34"
    // Downloads one file of the hosted space to a local path, replacing it only when the
    // transfer completed.
    std::function<DownloadOutcome(const QString& remotePath, const QString& localPath)> download;
};

// "检测新版本...": fetches the version file, compares its first line with this program's
// version as text, and on the user's Yes downloads the update archive as Mevo.rar into
// the program folder.
void runVersionCheck(const VersionCheckContext& context);

// Whether the first line of a version file names a newer version than ours: the two are
// compared as texts, character by character.
bool isNewerVersion(const QString& firstLine, const QString& ours);

} // namespace mevo
