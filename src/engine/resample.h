#pragma once

#include <QImage>
#include <QSize>

namespace mevo {

// Resamples a 32-bit picture to exactly `size` with a separable Lanczos-3 filter (a
// support of three source pixels, widened by the reduction factor when shrinking). The
// four bytes of each pixel are filtered alike, so give it opaque or premultiplied pixels.
// Keeps the format; returns a null image when memory for the result cannot be had.
QImage resampleLanczos3(const QImage& source, QSize size);

} // namespace mevo
