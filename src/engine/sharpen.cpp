#include "engine/sharpen.h"

#include "engine/resample.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace mevo {

namespace {

// Horizontal 1 2 1 sums of one row of bytes (four to a pixel), the edge pixels repeated.
[[gnu::target_clones("avx2", "default")]] void horizontalSums(const std::uint8_t* in, std::ptrdiff_t bytes,
                                                              std::uint16_t* out) {
    if (bytes == 4) {
        for (int c = 0; c < 4; ++c)
            out[c] = std::uint16_t(4 * in[c]);
        return;
    }
    for (int c = 0; c < 4; ++c) {
        out[c] = std::uint16_t(3 * in[c] + in[c + 4]);
        out[bytes - 4 + c] = std::uint16_t(in[bytes - 8 + c] + 3 * in[bytes - 4 + c]);
    }
    for (std::ptrdiff_t i = 4; i < bytes - 4; ++i)
        out[i] = std::uint16_t(in[i - 4] + 2 * in[i] + in[i + 4]);
}

// One sharpened row: the blur is (above + 2 middle + below) / 16 of the horizontal sums;
// the byte moves by amount / 256 of its difference from it.
[[gnu::target_clones("avx2", "default")]] void sharpenRow(std::uint8_t* row, const std::uint16_t* above,
                                                          const std::uint16_t* middle,
                                                          const std::uint16_t* below, std::ptrdiff_t bytes,
                                                          int amount) {
    for (std::ptrdiff_t i = 0; i < bytes; ++i) {
        const int blur16 = above[i] + 2 * middle[i] + below[i];
        const int detail16 = 16 * row[i] - blur16;
        const int v = row[i] + ((detail16 * amount + 2048) >> 12);
        row[i] = std::uint8_t(std::clamp(v, 0, 255));
    }
}

bool sharpenInPlace(QImage& image, int amount) {
    const int w = image.width(), h = image.height();
    const std::ptrdiff_t bytes = std::ptrdiff_t(w) * 4;
    std::vector<std::uint16_t> ring;
    try {
        ring.resize(size_t(bytes) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Sums of rows y - 1, y and y + 1, made from the rows before they are sharpened: row y
    // is written only after the sums of row y + 1 were taken.
    std::uint16_t* above = ring.data();
    std::uint16_t* middle = above + bytes;
    std::uint16_t* below = middle + bytes;
    horizontalSums(image.constScanLine(0), bytes, middle);
    std::copy(middle, middle + bytes, above);
    for (int y = 0; y < h; ++y) {
        if (y + 1 < h)
            horizontalSums(image.constScanLine(y + 1), bytes, below);
        else
            std::copy(middle, middle + bytes, below);
        sharpenRow(image.scanLine(y), above, middle, below, bytes, amount);
        std::swap(above, middle);
        std::swap(middle, below);
    }
    return true;
}

} // namespace

int sharpenAmount(Sharpen sharpen) {
    switch (sharpen) {
    case Sharpen::Off:
        return 0;
    case Sharpen::Light:
        return 96;
    case Sharpen::Normal:
        return 192;
    case Sharpen::Strong:
        return 320;
    }
    return 0;
}

bool sharpenSurface(QImage& surface, Sharpen sharpen) {
    const int amount = sharpenAmount(sharpen);
    if (amount == 0 || surface.isNull())
        return true;
    if (surface.format() == QImage::Format_RGB32)
        return sharpenInPlace(surface, amount);
    QImage premultiplied = surface.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull() || !sharpenInPlace(premultiplied, amount))
        return false;
    clampToAlpha(premultiplied);
    const QImage::Format format = surface.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    surface = surface.format() == QImage::Format_ARGB32_Premultiplied ? std::move(premultiplied)
                                                                      : premultiplied.convertToFormat(format);
    return !surface.isNull();
}

} // namespace mevo
