/*
 * Locates the program's writable folder and its shipped resources from environment variables or
 * fixed places. It also prepares the writable folder: ensureProgramFolder makes the folder tree,
 * then uses resourceFolder to copy the sample files once and records that with a marker file.
 */
#include "core/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace mevo {

QString programFolder() {
    const QString home = qEnvironmentVariable("MEVOBATCH_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/mevobatch");
}

QString resourceFolder() {
    const QString env = qEnvironmentVariable("MEVOBATCH_RESOURCES");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    // Before the application object exists (mevobatch-cli reads its command line first) the
    // program's own file tells where it lies.
    const QString programDir = QCoreApplication::instance()
                                   ? QCoreApplication::applicationDirPath()
                                   : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString installed = QDir::cleanPath(programDir + QStringLiteral("/../share/mevobatch"));
    // The installed folder counts only when it holds hosted-space.ini; otherwise the compiled-in
    // MEVO_SOURCE_RESOURCES path is used.
    if (QFile::exists(installed + QStringLiteral("/hosted-space.ini")))
        return installed;
    return QStringLiteral(MEVO_SOURCE_RESOURCES);
}

namespace {

// Only plain files at the top of the folder are copied. A target that already exists is left as it
// is, and failed copies are ignored.
void seedFolder(const QString& from, const QString& to) {
    const QDir src(from);
    const QStringList names = src.entryList(QDir::Files);
    for (const QString& name : names) {
        const QString target = to + QLatin1Char('/') + name;
        if (!QFile::exists(target))
            QFile::copy(src.filePath(name), target);
    }
}

} // namespace

bool ensureProgramFolder() {
    const QString root = programFolder();
    QDir dir;
    bool ok = dir.mkpath(root);
    for (const char* sub : {"bk", "sy", "zp", "user"})
        ok = dir.mkpath(root + QLatin1Char('/') + QLatin1String(sub)) && ok;
    if (!ok)
        return false;
    const QString marker = root + QStringLiteral("/.samples-installed");
    // The marker is written even when some copies failed. If the marker cannot be written, the
    // next start copies again, though only the files still missing.
    if (!QFile::exists(marker)) {
        const QString res = resourceFolder();
        seedFolder(res + QStringLiteral("/bk"), root + QStringLiteral("/bk"));
        seedFolder(res + QStringLiteral("/sy"), root + QStringLiteral("/sy"));
        QFile f(marker);
        if (f.open(QIODevice::WriteOnly))
            f.write("samples copied once; delete this file to copy them again\n");
    }
    return true;
}

} // namespace mevo
