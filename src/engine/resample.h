#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>

namespace mevo {

// Resamples a 32-bit picture to exactly `size` with a separable Lanczos-3 filter (a
// support of three source pixels, widened by the reduction factor when shrinking). The
// four bytes of each pixel are filtered alike, so give it opaque or premultiplied pixels.
// Keeps the format; returns a null image when memory for the result cannot be had.
QImage resampleLanczos3(const QImage& source, QSize size);

// As above, for a source whose pixels span `extent` units across and down rather than its
// pixel count: a picture box-reduced by a factor that does not divide its size ends in a
// narrower last column or row (see boxReduceOnWhite), and its true extent keeps the
// geometry exact.
QImage resampleLanczos3(const QImage& source, QSize size, QSizeF extent);

// Averages every factor x factor block of pixels into one (a block at the right or bottom
// edge averages the pixels there are), putting transparent pixels on white first as
// flattenOnWhite does. The result is Format_RGB32 of ceil(width / factor) x
// ceil(height / factor) pixels; null when memory cannot be had.
QImage boxReduceOnWhite(const QImage& source, int factor);

// The same averaging over all four bytes of each pixel alike, for opaque or premultiplied
// pixels (a 32-bit format, which the result keeps); nothing is put on white.
QImage boxReduce(const QImage& source, int factor);

// Brings every colour byte of a premultiplied picture down to its alpha where it went
// above: a filter with negative lobes (Lanczos, sharpening) can overshoot there.
void clampToAlpha(QImage& premultiplied);

} // namespace mevo
