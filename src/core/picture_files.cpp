#include "core/picture_files.h"

#include <QDir>

namespace mevo {

bool hasPictureExtension(const QString& name) {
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

} // namespace mevo
