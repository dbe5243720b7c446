/*
 * Turns and mirrors 32-bit pictures. rotatedPicture picks a quarter turn, a half turn or a mirror
 * from the rotate mode, RotateSurface applies that to a picture in place, and applyExifOrientation
 * maps an EXIF orientation onto one or two of those steps. Each step builds a new picture of the
 * same format and resolution through sameKind and moves pixels as whole 32-bit words. A null
 * picture, one of another depth, or an unknown mode comes back unchanged.
 */
#include "engine/rotate.h"

#include <algorithm>
#include <cstring>

namespace mevo {

namespace {

// The result is null when memory cannot be had, and then no resolution is copied.
QImage sameKind(const QImage& image, int width, int height) {
    QImage out(width, height, image.format());
    if (!out.isNull()) {
        out.setDotsPerMeterX(image.dotsPerMeterX());
        out.setDotsPerMeterY(image.dotsPerMeterY());
    }
    return out;
}

// Quarter turns walk the picture in square tiles so that both the reads and the
// writes stay within a few cache lines.
constexpr int kTile = 64;

// Width and height swap. Clockwise, source (x, y) lands at row x, column h-1-y: in a 3x2 picture,
// pixel (0,0) goes to row 0, column 1 of the 2x3 result.
QImage quarterTurn(const QImage& src, bool clockwise) {
    const int w = src.width(), h = src.height();
    QImage dst = sameKind(src, h, w);
    if (dst.isNull())
        return dst;
    const auto* in = reinterpret_cast<const quint32*>(src.constBits());
    auto* out = reinterpret_cast<quint32*>(dst.bits());
    // Strides count pixels, not bytes, and are used instead of the width because a scan line may
    // be padded.
    const qsizetype inStride = src.bytesPerLine() / 4, outStride = dst.bytesPerLine() / 4;
    for (int ty = 0; ty < h; ty += kTile) {
        const int yEnd = std::min(h, ty + kTile);
        for (int tx = 0; tx < w; tx += kTile) {
            const int xEnd = std::min(w, tx + kTile);
            for (int x = tx; x < xEnd; ++x) {
                // Destination row: x (clockwise) or W - 1 - x; destination column: H - 1 - y or y.
                quint32* row = out + (clockwise ? x : w - 1 - x) * outStride;
                for (int y = ty; y < yEnd; ++y)
                    row[clockwise ? h - 1 - y : y] = in[y * inStride + x];
            }
        }
    }
    return dst;
}

// A half turn is both reversals at once: reverseRows reads source rows bottom-up, and
// reverseColumns copies each row back to front.
QImage mirrored(const QImage& src, bool reverseRows, bool reverseColumns) {
    const int w = src.width(), h = src.height();
    QImage dst = sameKind(src, w, h);
    if (dst.isNull())
        return dst;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(src.constScanLine(reverseRows ? h - 1 - y : y));
        auto* out = reinterpret_cast<quint32*>(dst.scanLine(y));
        if (reverseColumns)
            std::reverse_copy(in, in + w, out);
        else
            std::memcpy(out, in, size_t(w) * 4);
    }
    return dst;
}

} // namespace

QImage rotatedPicture(const QImage& image, int rotateMode) {
    if (image.isNull() || image.depth() != 32)
        return image;
    switch (rotateMode) {
    case RotateClockwise:
        return quarterTurn(image, true);
    case RotateCounterClockwise:
        return quarterTurn(image, false);
    case RotateHalfTurn:
        return mirrored(image, true, true);
    case MirrorRows:
        return mirrored(image, true, false);
    case MirrorColumns:
        return mirrored(image, false, true);
    default:
        return image;
    }
}

bool RotateSurface(QImage& surface, int rotateMode) {
    QImage turned = rotatedPicture(surface, rotateMode);
    // A null result from a non-null surface means the new picture could not be allocated: the
    // surface is kept and false returned. A null surface stays null and counts as success.
    if (turned.isNull() && !surface.isNull())
        return false;
    surface = std::move(turned);
    return true;
}

QImage applyExifOrientation(const QImage& image, int orientation) {
    switch (orientation) {
    case 2:
        return rotatedPicture(image, MirrorColumns);
    case 3:
        return rotatedPicture(image, RotateHalfTurn);
    case 4:
        return rotatedPicture(image, MirrorRows);
    case 5: // transpose: (x, y) -> (y, x)
        // Each step allocates its own picture; if the first fails, the second gets a null picture
        // and returns it, so the result is null.
        return rotatedPicture(rotatedPicture(image, RotateClockwise), MirrorColumns);
    case 6:
        return rotatedPicture(image, RotateClockwise);
    case 7: // transverse: (x, y) -> (H - 1 - y, W - 1 - x)
        return rotatedPicture(rotatedPicture(image, RotateCounterClockwise), MirrorColumns);
    case 8:
        return rotatedPicture(image, RotateCounterClockwise);
    // Orientation 1 and any value outside 2..8 leave the picture as it is.
    default:
        return image;
    }
}

} // namespace mevo
