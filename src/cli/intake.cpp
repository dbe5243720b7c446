#include "cli/intake.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace mevo {

namespace {

bool hasPictureSuffix(const QString& name) {
    const QString last3 = name.right(3).toLower();
    return last3 == QLatin1String("jpg") || last3 == QLatin1String("bmp") || last3 == QLatin1String("gif") ||
           last3 == QLatin1String("png");
}

} // namespace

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
            // Unsorted: the order in which the file system returns the names.
            QDirIterator it(folder, QDir::Files);
            while (it.hasNext()) {
                it.next();
                const QString name = it.fileName();
                if (hasPictureSuffix(name))
                    add(folder + QLatin1Char('/') + name);
            }
        } else if (info.exists()) {
            add(info.absoluteFilePath());
        } else {
            intake.missing.append(path);
        }
    }
    return intake;
}

} // namespace mevo
