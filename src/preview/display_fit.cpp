#include "preview/display_fit.h"

#include "engine/picture_decoder.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <cmath>

namespace mevo {

QRectF fitDisplayRect(QSizeF picture, QSizeF pane) {
    const double w = picture.width(), h = picture.height();
    const double W = pane.width(), H = pane.height();
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return {};
    // w/h >= W/H without dividing, so that equal aspects take the first branch exactly.
    QSizeF shown(w, h);
    if (w * H >= W * h) {
        if (w > W)
            shown = QSizeF(W, h * W / w);
    } else if (h > H) {
        shown = QSizeF(w * H / h, H);
    }
    return QRectF(QPointF((W - shown.width()) / 2, (H - shown.height()) / 2), shown);
}

QRect onScreen(const QRectF& rect) {
    const int left = int(std::lround(rect.left())), top = int(std::lround(rect.top()));
    const int right = int(std::lround(rect.left() + rect.width()));
    const int bottom = int(std::lround(rect.top() + rect.height()));
    return QRect(left, top, right - left, bottom - top);
}

PictureProbe probePicture(const QString& path) {
    PictureProbe probe;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return probe;
    probe.bytes = file.size();
    const PictureFormat format = sniffPictureFormat(file.peek(16));
    if (format == PictureFormat::Unknown)
        return probe;

    QSize size;
    // Qt's GIF reader sizes some files differently from the engine's own GIF decoder, and a
    // GIF decodes quickly: its size comes from the decoder.
    if (format != PictureFormat::Gif) {
        QImageReader reader(&file);
        reader.setDecideFormatFromContent(true);
        size = reader.size();
        if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
            size.transpose();
    }
    if (!size.isValid()) {
        // Slower but always in agreement with what the pipeline will load.
        file.close();
        const DecodedPicture decoded = decodePictureFile(path, [](QSize) { return QSize(1, 1); });
        if (decoded.error != LoadError::None)
            return probe;
        size = decoded.sourceSize;
    }
    probe.size = size;
    probe.ok = !size.isEmpty();
    return probe;
}

QString pictureInfoText(const QString& path, QSize size, qint64 bytes) {
    static const QString kName = QStringLiteral("【图片信息】文件名:");
    static const QString kWidth = QStringLiteral("  宽:");
    static const QString kHeight = QStringLiteral("  高:");
    static const QString kLength = QStringLiteral("  大小:");
    static const QString kKilo = QStringLiteral("K");
    static const QString kHint = QStringLiteral("   双击文件名可全屏浏览。");
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return kName + name + kWidth + QString::number(size.width()) + kHeight + QString::number(size.height()) +
           kLength + QString::number(bytes / 1024) + kKilo + kHint;
}

} // namespace mevo
