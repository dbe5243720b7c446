/*
 * Builds and compares test pictures with Qt: single-colour fills and four-colour quadrant
 * patterns, files written through QImageWriter so the path's suffix chooses the format, and a
 * per-channel comparison that tests use to check decoded or copied pictures against their source.
 */
#include "support/pictures.h"

#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace mevotest {

QImage solidImage(int width, int height, QColor color, QImage::Format format) {
    QImage img(width, height, format);
    img.fill(color);
    return img;
}

QImage quadrantImage(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    // With odd sizes the right and bottom quadrants take the extra pixel: for 5 x 3, hw = 2 and hh
    // = 1, so red is 2 x 1 and yellow is 3 x 2.
    const int hw = width / 2, hh = height / 2;
    p.fillRect(0, 0, hw, hh, Qt::red);
    p.fillRect(hw, 0, width - hw, hh, Qt::green);
    p.fillRect(0, hh, hw, height - hh, Qt::blue);
    p.fillRect(hw, hh, width - hw, height - hh, Qt::yellow);
    return img;
}

bool savePicture(const QImage& image, const QString& path, int quality) {
    QImageWriter w(path);
    w.setQuality(quality);
    return w.write(image);
}

int maxChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    // Both pictures are converted to ARGB32 so pictures stored in different formats compare pixel
    // by pixel, and so each scan line can be read as QRgb values.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* px = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* py = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // The result is the single worst channel over every pixel, alpha included; 0 means the
            // pictures are equal after conversion.
            worst = std::max(
                {worst, std::abs(qRed(px[col]) - qRed(py[col])), std::abs(qGreen(px[col]) - qGreen(py[col])),
                 std::abs(qBlue(px[col]) - qBlue(py[col])), std::abs(qAlpha(px[col]) - qAlpha(py[col]))});
        }
    }
    return worst;
}

} // namespace mevotest
