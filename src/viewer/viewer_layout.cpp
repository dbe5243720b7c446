/*
 * Computes the rectangle a picture occupies on the screen for the viewer's placements: fitted to
 * the screen, at actual size, and after one drag step. Sizes are widened to qint64 so the
 * cross-multiplications in fitToScreen stay within range, and scaled() rounds half to even and
 * never returns less than one pixel.
 */
#include "viewer/viewer_layout.h"

#include "core/rounding.h"

#include <algorithm>

namespace mevo {

namespace {

// a * b / c to the nearest whole pixel, never below one.
int scaled(qint64 a, qint64 b, qint64 c) {
    return std::max(1, int(roundHalfEven(double(a) * double(b) / double(c))));
}

} // namespace

PictureLayout fitToScreen(QSize picture, QSize screen) {
    const qint64 w = picture.width(), h = picture.height();
    const qint64 W = screen.width(), H = screen.height();
    // Any non-positive size gives the picture at the origin, unshrunk.
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return {QRect(QPoint(0, 0), picture), false};
    // w / h >= W / H without dividing.
    const bool relativelyWide = w * H >= W * h;
    if (relativelyWide && w > W) {
        const int height = scaled(W, h, w);
        // E.g. picture 4000x1000 on 1920x1080: 4000*1080 >= 1920*1000, so the picture is wide.
        // Height = 1920*1000/4000 = 480 and top = (1080-480)/2 = 300, giving (0, 300, 1920, 480).
        return {QRect(0, int((H - height) / 2), int(W), height), true};
    }
    if (!relativelyWide && h > H) {
        const int width = scaled(H, w, h);
        return {QRect(int((W - width) / 2), 0, width, int(H)), true};
    }
    // Reached only when the picture fits on both axes: a relatively wide picture with w <= W has h
    // <= w*H/W <= H.
    return {QRect(int((W - w) / 2), int((H - h) / 2), int(w), int(h)), false};
}

QRect actualSize(QSize picture, QSize screen) {
    QRect r(QPoint(0, 0), picture);
    // Along an axis where the picture is as large as the screen or larger, the edge stays at 0.
    if (screen.height() > picture.height())
        r.moveTop((screen.height() - picture.height()) / 2);
    if (screen.width() > picture.width())
        r.moveLeft((screen.width() - picture.width()) / 2);
    return r;
}

QRect panned(QRect picture, QSize screen, QPoint delta) {
    if (picture.width() <= screen.width() && picture.height() <= screen.height())
        return picture;
    QRect r = picture;
    const int dx = delta.x(), dy = delta.y();
    // E.g. left -50 and dx 20 gives left -30. At left 0 with dx 20 the picture does not move
    // right.
    if ((dx >= 0 && r.left() < 0) || (dx < 0 && r.left() + r.width() > screen.width()))
        r.moveLeft(r.left() + dx);
    if ((dy >= 0 && r.top() < 0) || (dy < 0 && r.top() + r.height() > screen.height()))
        r.moveTop(r.top() + dy);
    return r;
}

} // namespace mevo
