/*
 * Turns what is dragged onto the window into picture-list input: a list of local file paths, or a
 * picture carried in the drag data itself. offersPictureData tells whether the data holds a
 * picture, droppedPicture decodes it, and saveDroppedPicture flattens any transparency onto white
 * and writes a 24-bit BMP at the first free name that dropPicturePath finds.
 */
#include "picturelist/drop_intake.h"

#include "engine/encoders.h"
#include "engine/picture_decoder.h"

#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <algorithm>

namespace mevo {

namespace {

bool isPictureMime(const QString& format) {
    return format.startsWith(QLatin1String("image/"));
}

// A broken symbolic link makes exists() false, yet its name is still occupied, so a link counts as
// taken too.
bool taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

bool offersPictureData(const QMimeData* data) {
    if (!data)
        return false;
    if (data->hasImage())
        return true;
    const QStringList formats = data->formats();
    return std::any_of(formats.begin(), formats.end(), isPictureMime);
}

QImage droppedPicture(const QMimeData* data) {
    if (!data)
        return {};
    const QStringList formats = data->formats();
    // Picture MIME types are tried in the order the source lists them, each through the engine's
    // decoder; Qt's own converted image is the fallback only when none of them decodes.
    for (const QString& format : formats) {
        if (!isPictureMime(format))
            continue;
        DecodedPicture decoded = decodePicture(data->data(format));
        if (!decoded.image.isNull())
            return decoded.image;
    }
    if (data->hasImage())
        return qvariant_cast<QImage>(data->imageData());
    return {};
}

QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

QString dropPicturePath(const QString& userFolder, const QDateTime& at) {
    const QString stem = userFolder + QStringLiteral("/temp") + at.toString(QStringLiteral("ddHHmmss"));
    const QString ext = QStringLiteral(".bmp");
    QString path = stem + ext;
    // The counter starts at 2, so a second drop in the same second gets temp…_2.bmp, a third _3,
    // and so on until a name is free.
    for (int n = 2; taken(path); ++n)
        path = stem + QLatin1Char('_') + QString::number(n) + ext;
    return path;
}

QString saveDroppedPicture(const QImage& picture, const QString& userFolder, const QDateTime& at) {
    if (picture.isNull())
        return {};
    QImage opaque = picture;
    if (picture.hasAlphaChannel()) {
        // A bitmap has no transparency: see-through parts become the white of the page.
        opaque = QImage(picture.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    const QString path = dropPicturePath(userFolder, at);
    return SaveAsBmp24(opaque, path) ? path : QString();
}

} // namespace mevo
