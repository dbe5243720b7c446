/*
 * Turns the program's requests to open pages, run Windows programs and start companion programs
 * into calls on a Launcher; nothing here starts a process itself. Web addresses are recognised by
 * their scheme, and anything else is opened as a local file URL. The file manager and text editor
 * are not run but replaced by opening their argument with the desktop's default handler. Companion
 * programs are looked up beside the running program unless a folder is given.
 */
#include "shell/launchers.h"

#include "core/seams.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace mevo {

namespace {

const QString kFileManager = QStringLiteral("explorer.exe");
const QString kTextEditor = QStringLiteral("notepad.exe");

bool isWebAddress(const QString& address) {
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The program's own name, whatever folder (with either separator) stands in front of it.
QString programName(const QString& program) {
    // Example: C:\Windows\notepad.exe cuts at the last backslash and gives notepad.exe; with no
    // separator both searches give -1 and mid(0) keeps the whole name.
    const qsizetype cut =
        std::max(program.lastIndexOf(QLatin1Char('\\')), program.lastIndexOf(QLatin1Char('/')));
    return program.mid(cut + 1);
}

} // namespace

void OpenWebPage(Launcher& launcher, const QString& address) {
    if (address.isEmpty())
        return;
    const QUrl url = isWebAddress(address) ? QUrl(address, QUrl::TolerantMode) : QUrl::fromLocalFile(address);
    if (url.isValid())
        launcher.openUrl(url);
}

void RunWindowsProgram(Launcher& launcher, const QString& program, const QString& argument) {
    const QString name = programName(program);
    if (name.compare(kFileManager, Qt::CaseInsensitive) == 0 ||
        name.compare(kTextEditor, Qt::CaseInsensitive) == 0) {
        // Without an argument nothing opens at all.
        if (!argument.isEmpty())
            launcher.openUrl(QUrl::fromLocalFile(argument));
        return;
    }
    // An empty argument gives an empty argument list, not one empty argument.
    launcher.startProgram(program, argument.isEmpty() ? QStringList() : QStringList{argument});
}

QString companionProgramPath(const QString& name, const QString& programDir) {
    const QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    // Always joined with "/", and the name is used as given, with no extension added.
    return dir + QLatin1Char('/') + name;
}

void StartFormatConverter(Launcher& launcher, const QString& programDir) {
    launcher.startProgram(companionProgramPath(QStringLiteral("Vexmo"), programDir), {});
}

void StartSpaceManager(Launcher& launcher, Dialogs& dialogs, QWidget* parent, const QString& programDir) {
    const QString path = companionProgramPath(QStringLiteral("Orbisk"), programDir);
    if (!QFileInfo::exists(path)) {
        dialogs.error(parent, kSpaceManagerMissing);
        return;
    }
    launcher.startProgram(path, {});
}

} // namespace mevo
