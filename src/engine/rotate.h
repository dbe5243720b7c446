#pragma once

#include <QImage>

namespace mevo {

// RotateMode values. A source pixel (x, y) of a W x H picture goes to:
enum RotateModeValue : int {
    RotateNone = 0,
    RotateClockwise = 2,        // (H - 1 - y, x), result H x W
    RotateCounterClockwise = 3, // (y, W - 1 - x), result H x W
    RotateHalfTurn = 4,         // (W - 1 - x, H - 1 - y)
    MirrorRows = 5,             // "水平镜像": (x, H - 1 - y), top and bottom change places
    MirrorColumns = 6,          // "垂直镜像": (W - 1 - x, y), left and right change places
};

// The picture turned or mirrored by the mode; modes other than 2..6 give it back unchanged.
// Works on any 32-bit format and keeps the format. Returns a null image when memory for
// the result cannot be had.
QImage rotatedPicture(const QImage& image, int rotateMode);

// Turns or mirrors the work surface in place by RotateMode. Returns false (and leaves the
// surface as it was) only when memory for the turned picture cannot be had.
bool RotateSurface(QImage& surface, int rotateMode);

// Shows a picture the way its EXIF orientation tag (1..8) asks; other values change nothing.
QImage applyExifOrientation(const QImage& image, int orientation);

} // namespace mevo
