#include "cli/intake.h"

#include "core/picture_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace mevo {

Intake collectPictures(const QStringList& paths) {
    Intake intake;
    QSet<QString> listed;
    auto add = [&](const QString& entry) {
        if (!listed.contains(entry)) {
            listed.insert(entry);
            intake.entries.append(entry);
        }
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QString folder = info.absoluteFilePath();
            const QStringList pictures = picturesInFolder(folder);
            const int before = int(intake.entries.size());
            for (const QString& picture : pictures)
                add(picture);
            FolderIntake seen{folder, int(intake.entries.size()) - before, 0};
            const int all =
                int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size());
            seen.skipped = all - int(pictures.size());
            intake.folders.append(seen);
        } else if (info.exists()) {
            add(info.absoluteFilePath());
        } else {
            intake.missing.append(path);
        }
    }
    return intake;
}

} // namespace mevo
