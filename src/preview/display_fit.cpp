/*
 * Computes where a picture sits inside a preview pane, turns that rectangle into whole-pixel
 * widget geometry, and builds the status line's text about the picture. fitDisplayRect keeps
 * fractions and onScreen rounds them afterwards.
 */
#include "preview/display_fit.h"

#include <cmath>

namespace mevo {

QRectF fitDisplayRect(QSizeF picture, QSizeF pane) {
    const double w = picture.width(), h = picture.height();
    const double W = pane.width(), H = pane.height();
    // Any size that is zero or negative gives an empty rectangle.
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return {};
    // w/h >= W/H without dividing, so that equal aspects take the first branch exactly.
    QSizeF shown(w, h);
    // An 800x600 picture in a 400x400 pane: 800*400 >= 400*600, so it is scaled to 400x300 and
    // placed at (0,50).
    if (w * H >= W * h) {
        if (w > W)
            shown = QSizeF(W, h * W / w);
    } else if (h > H) {
        shown = QSizeF(w * H / h, H);
    }
    return QRectF(QPointF((W - shown.width()) / 2, (H - shown.height()) / 2), shown);
}

QRect onScreen(const QRectF& rect) {
    // Rounding the edges rather than the size keeps adjoining edges consistent: left 0.5 and width
    // 10.2 give left 1, right 11, width 10.
    const int left = int(std::lround(rect.left())), top = int(std::lround(rect.top()));
    const int right = int(std::lround(rect.left() + rect.width()));
    const int bottom = int(std::lround(rect.top() + rect.height()));
    return QRect(left, top, right - left, bottom - top);
}

QString pictureInfoText(const QString& path, QSize size, qint64 bytes) {
    static const QString kName = QStringLiteral("【图片信息】文件名:");
    static const QString kWidth = QStringLiteral("  宽:");
    static const QString kHeight = QStringLiteral("  高:");
    static const QString kLength = QStringLiteral("  大小:");
    static const QString kKilo = QStringLiteral("K");
    static const QString kHint = QStringLiteral("   双击文件名可全屏浏览。");
    // Without a "/", lastIndexOf gives -1 and the whole path is the name.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Whole kilobytes are cut off, not rounded: 1500 bytes shows as 1K.
    return kName + name + kWidth + QString::number(size.width()) + kHeight + QString::number(size.height()) +
           kLength + QString::number(bytes / 1024) + kKilo + kHint;
}

} // namespace mevo
