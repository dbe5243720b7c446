/*
 * Turns command-line paths into one ordered picture list. A folder is expanded with
 * picturesInFolder, or with picturesInFolderTree under -r. An existing file is added made
 * absolute, and anything else is recorded as missing. A shared set keeps only the first occurrence
 * of each path, so entries and relativeFolders stay parallel. Each folder also records how many
 * pictures it added and how many entries it passed over.
 */
#include "cli/intake.h"

#include "core/picture_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace mevo {

Intake collectPictures(const QStringList& paths, bool recursive) {
    Intake intake;
    QSet<QString> listed;
    auto add = [&](const QString& entry, const QString& relativeFolder) {
        if (!listed.contains(entry)) {
            listed.insert(entry);
            intake.entries.append(entry);
            intake.relativeFolders.append(relativeFolder);
        }
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QString folder = info.absoluteFilePath();
            QStringList read{folder};
            QList<FolderPicture> pictures;
            if (recursive) {
                read.clear();
                pictures = picturesInFolderTree(folder, &read);
            } else {
                for (const QString& picture : picturesInFolder(folder))
                    pictures.append({picture, {}});
            }
            const int before = int(intake.entries.size());
            for (const FolderPicture& picture : pictures)
                add(picture.path, picture.relativeFolder);
            FolderIntake seen{folder, int(intake.entries.size()) - before, 0};
            int all = 0;
            for (const QString& f : read)
                all += int(QDir(f).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size());
            // With -r the subfolders read are not passed over.
            seen.skipped = all - int(pictures.size()) - int(read.size() - 1);
            intake.folders.append(seen);
        } else if (info.exists()) {
            add(info.absoluteFilePath(), QString());
        } else {
            intake.missing.append(path);
        }
    }
    return intake;
}

} // namespace mevo
