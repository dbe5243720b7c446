/*
 * Lists picture files by a three-letter extension test, for one folder or for a folder with its
 * subfolders. collectTree walks the subfolders depth first and tags each picture with its folder
 * relative to the added one. It calls picturesInFolder for every folder and shares one set of
 * canonical paths, so no folder is read twice.
 */
#include "core/picture_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace mevo {

bool hasPictureExtension(const QString& name) {
    // right(3) returns the whole name when it is shorter than three characters, and such a name
    // never matches.
    const QString tail = name.right(3).toLower();
    return tail == QLatin1String("jpg") || tail == QLatin1String("bmp") || tail == QLatin1String("gif") ||
           tail == QLatin1String("png");
}

QStringList picturesInFolder(const QString& folder) {
    QStringList out;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return out;
    const QStringList names =
        dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    out.reserve(names.size());
    for (const QString& name : names) {
        if (hasPictureExtension(name))
            out.append(folder + QLatin1Char('/') + name);
    }
    return out;
}

namespace {

void collectTree(const QString& folder, const QString& relative, QSet<QString>& visited,
                 QList<FolderPicture>& out, QStringList* folders) {
    // Comparing canonical paths rather than the given ones is what catches a folder reached again
    // through a link. An unresolvable folder yields an empty path and is skipped.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    if (folders)
        folders->append(folder);
    for (const QString& path : picturesInFolder(folder))
        out.append({path, relative});
    const QStringList subfolders =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : subfolders)
        collectTree(folder + QLatin1Char('/') + name,
                    relative.isEmpty() ? name : relative + QLatin1Char('/') + name, visited, out, folders);
}

} // namespace

QList<FolderPicture> picturesInFolderTree(const QString& folder, QStringList* folders) {
    QList<FolderPicture> out;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return out;
    QSet<QString> visited;
    collectTree(folder, QString(), visited, out, folders);
    return out;
}

} // namespace mevo
