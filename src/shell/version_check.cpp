/*
 * Checks for a newer release by downloading a version file from the hosted space into the program
 * folder and comparing its first line with this program's version. On the user's Yes it downloads
 * the update archive beside it. Each download runs on a worker thread through
 * downloadWhileWaiting, which disables the window and spins a local event loop until the future
 * ends. The local version file is deleted once read; the archive stays for the user to unpack.
 */
#include "shell/version_check.h"

#include "core/seams.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace mevo {

namespace {

const QString kConnectionError = QStringLiteral("网络连接错误！");
const QString kAskUpgrade = QStringLiteral("检测到新的版本,现在升级吗?");
const QString kDownloadedTo = QStringLiteral("升级文件已经下载到:");
const QString kUnpackHint = QStringLiteral("。解压后覆盖相应文件即可。");
const QString kUpToDate = QStringLiteral("您用的软件已经是最新版本。");
const QString kRemoteVersionFile = QStringLiteral("wwwroot/TBImg/ver.ini");
const QString kRemoteArchive = QStringLiteral("wwwroot/TBImg/setup.rar");

// Runs a download on a worker thread while the window shows the hourglass and takes no
// input; the window still repaints, so a slow server does not freeze it.
DownloadOutcome downloadWhileWaiting(const VersionCheckContext& c, const QString& remote,
                                     const QString& local) {
    // The window is disabled as well as the loop excluding user input, so its widgets show as
    // unavailable while the download runs.
    if (c.window)
        c.window->setEnabled(false);
    QFutureWatcher<DownloadOutcome> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<DownloadOutcome>::finished, &loop, &QEventLoop::quit);
    // The lambda uses c by reference, which relies on this function not returning before the
    // worker has ended.
    watcher.setFuture(QtConcurrent::run([&c, remote, local] { return c.download(remote, local); }));
    // Skips the loop when the download has already ended.
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (c.window)
        c.window->setEnabled(true);
    return watcher.result();
}

QString readFirstLineAndDelete(const QString& path) {
    QString line;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        f.close();
        // The line ends at the first "\n" or "\r", whichever comes first: "34\r\n" gives end 2 and
        // the line "34"; a file with no line break is taken whole.
        qsizetype end = bytes.indexOf('\n');
        const qsizetype cr = bytes.indexOf('\r');
        if (cr >= 0 && (end < 0 || cr < end))
            end = cr;
        line = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    }
    // The file is removed even when it could not be opened, and then an empty line is returned.
    QFile::remove(path);
    return line;
}

} // namespace

bool isNewerVersion(const QString& firstLine, const QString& ours) {
    // Example: "35" against "34" is newer, "34" against "34" is not; an empty first line sorts
    // below any nonempty version, so it reads as up to date.
    return firstLine.compare(ours) > 0;
}

void runVersionCheck(const VersionCheckContext& c) {
    const QString localVersion = c.programFolder + QStringLiteral("/ver.ini");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DownloadOutcome version = downloadWhileWaiting(c, kRemoteVersionFile, localVersion);
    QApplication::restoreOverrideCursor();
    // A connection error is reported but does not end the check; it goes on only if a version file
    // exists at the local path.
    if (!version.connected)
        c.dialogs->error(c.window, kConnectionError);
    if (!QFile::exists(localVersion))
        return;
    const QString line = readFirstLineAndDelete(localVersion);
    if (!isNewerVersion(line, c.versionText)) {
        c.dialogs->information(c.window, kUpToDate);
        return;
    }
    if (!c.dialogs->question(c.window, kAskUpgrade))
        return;
    const QString archive = c.programFolder + QStringLiteral("/Mevo.rar");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DownloadOutcome update = downloadWhileWaiting(c, kRemoteArchive, archive);
    QApplication::restoreOverrideCursor();
    // An archive left by an earlier download must not pass for this one.
    if (!update.completed || !QFile::exists(archive))
        return;
    c.dialogs->information(c.window, kDownloadedTo + archive + kUnpackHint);
}

} // namespace mevo
