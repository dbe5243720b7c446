#pragma once

// The resampler with its vector paths switched on or off, for comparing the two forms;
// not for use outside the engine and its tests.

#include <QImage>
#include <QSize>
#include <QSizeF>

namespace mevo::detail {

// resampleLanczos3(source, size, extent) with the AVX2 passes when `avx2` is true (the
// processor must have it) and the plain ones otherwise. Both give identical pictures.
QImage resampleLanczos3(const QImage& source, QSize size, QSizeF extent, bool avx2);

} // namespace mevo::detail
