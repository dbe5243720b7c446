#include "engine/cimage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace mevo {

namespace {

constexpr int kMinRadius = 1;
constexpr int kMaxRadius = 500;

// Adds the bytes of one source row to the column sums (sign +1) or takes them away (-1).
// All four bytes are summed alike so that the loop vectorises; the fourth sum is unused.
[[gnu::target_clones("avx2", "default")]] void addRow(std::int32_t* sums, const std::uint8_t* row,
                                                      std::ptrdiff_t bytes, int sign) {
    if (sign > 0) {
        for (std::ptrdiff_t i = 0; i < bytes; ++i)
            sums[i] += row[i];
    } else {
        for (std::ptrdiff_t i = 0; i < bytes; ++i)
            sums[i] -= row[i];
    }
}

// One blurred row from the column sums (which have r + 1 zero columns on each side):
// box sums slide the horizontal window over them. With `withAlpha` the fourth byte is
// blurred too; otherwise it is kept.
template <bool withAlpha>
void blurRow(const std::int32_t* columns, const double* reciprocal, int w, int r, std::uint32_t* out) {
    std::int32_t b = 0, g = 0, red = 0, a = 0;
    for (int x = -r; x <= r; ++x) {
        b += columns[x * 4];
        g += columns[x * 4 + 1];
        red += columns[x * 4 + 2];
        if constexpr (withAlpha)
            a += columns[x * 4 + 3];
    }
    for (int x = 0; x < w; ++x) {
        if (x > 0) {
            const std::int32_t* enter = columns + std::ptrdiff_t(x + r) * 4;
            const std::int32_t* leave = columns + std::ptrdiff_t(x - r - 1) * 4;
            b += enter[0] - leave[0];
            g += enter[1] - leave[1];
            red += enter[2] - leave[2];
            if constexpr (withAlpha)
                a += enter[3] - leave[3];
        }
        // floor(S / N) exactly: (S + 0.5) / N lies at least 0.5 / N away from every
        // integer, far more than the rounding error of the double product.
        const double inv = reciprocal[x];
        const auto mb = std::uint32_t((b + 0.5) * inv), mg = std::uint32_t((g + 0.5) * inv),
                   mr = std::uint32_t((red + 0.5) * inv);
        if constexpr (withAlpha)
            out[x] = std::uint32_t((a + 0.5) * inv) << 24 | mr << 16 | mg << 8 | mb;
        else
            out[x] = (out[x] & 0xFF000000u) | mr << 16 | mg << 8 | mb;
    }
}

} // namespace

bool Cimage::Create(int width, int height) {
    Destroy();
    if (width <= 0 || height <= 0)
        return false;
    pixels_ = QImage(width, height, QImage::Format_RGB32);
    if (pixels_.isNull())
        return false;
    pixels_.fill(0u);
    return true;
}

bool Cimage::LoadFromSurface(const QImage& surface) {
    Destroy();
    if (surface.isNull())
        return false;
    pixels_ = surface.format() == QImage::Format_ARGB32_Premultiplied ? surface
                                                                     : surface.convertToFormat(QImage::Format_RGB32);
    if (pixels_.isNull())
        return false;
    pixels_.detach(); // own memory, not shared with the surface
    return !pixels_.isNull();
}

bool Cimage::FastBlur(int radius) {
    if (pixels_.isNull())
        return false;
    const int r = std::clamp(radius, kMinRadius, kMaxRadius);
    const bool withAlpha = pixels_.format() == QImage::Format_ARGB32_Premultiplied;
    const int w = pixels_.width(), h = pixels_.height();
    // All reading is done from a copy taken before the blur.
    const QImage source = pixels_.copy();
    if (source.isNull())
        return false;
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(w) * 4;

    // Column sums over the rows of the window, with r + 1 zero columns on each side so that
    // the horizontal window can slide without edge tests. With r <= 500 a sum stays below
    // 1001 * 1001 * 255 and fits 32 bits.
    std::vector<std::int32_t> padded;
    std::vector<double> reciprocal; // 1 / pixel count of each column's window in this row
    std::vector<int> columnsIn;     // columns of each column's horizontal window inside the picture
    try {
        padded.assign(size_t(w + 2 * (r + 1)) * 4, 0);
        reciprocal.resize(size_t(w));
        columnsIn.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::int32_t* columns = padded.data() + std::ptrdiff_t(r + 1) * 4;
    for (int x = 0; x < w; ++x)
        columnsIn[size_t(x)] = std::min(x + r, w - 1) - std::max(x - r, 0) + 1;

    for (int y = 0; y <= std::min(r, h - 1); ++y)
        addRow(columns, source.constScanLine(y), rowBytes, +1);
    int rowsIn = 0;
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            if (y + r < h)
                addRow(columns, source.constScanLine(y + r), rowBytes, +1);
            if (y - r - 1 >= 0)
                addRow(columns, source.constScanLine(y - r - 1), rowBytes, -1);
        }
        const int rows = std::min(y + r, h - 1) - std::max(y - r, 0) + 1;
        if (rows != rowsIn) { // the same for every row away from the top and bottom edges
            rowsIn = rows;
            for (int x = 0; x < w; ++x)
                reciprocal[size_t(x)] = 1.0 / (double(columnsIn[size_t(x)]) * rows);
        }
        auto* out = reinterpret_cast<std::uint32_t*>(pixels_.scanLine(y));
        if (withAlpha)
            blurRow<true>(columns, reciprocal.data(), w, r, out);
        else
            blurRow<false>(columns, reciprocal.data(), w, r, out);
    }
    return true;
}

bool Cimage::OutPut(QImage& destination, int left, int top, int width, int height, int sourceLeft,
                    int sourceTop) const {
    if (pixels_.isNull() || destination.isNull() || destination.depth() != 32)
        return false;
    if (width == 0)
        width = Width();
    if (height == 0)
        height = Height();
    // Clip the block to the image and to the destination.
    if (sourceLeft < 0) {
        left -= sourceLeft, width += sourceLeft, sourceLeft = 0;
    }
    if (sourceTop < 0) {
        top -= sourceTop, height += sourceTop, sourceTop = 0;
    }
    if (left < 0) {
        sourceLeft -= left, width += left, left = 0;
    }
    if (top < 0) {
        sourceTop -= top, height += top, top = 0;
    }
    width = std::min({width, Width() - sourceLeft, destination.width() - left});
    height = std::min({height, Height() - sourceTop, destination.height() - top});
    if (width <= 0 || height <= 0)
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(destination.scanLine(top + y) + std::ptrdiff_t(left) * 4,
                    pixels_.constScanLine(sourceTop + y) + std::ptrdiff_t(sourceLeft) * 4, size_t(width) * 4);
    return true;
}

} // namespace mevo
