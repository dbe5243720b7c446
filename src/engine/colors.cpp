/*
 * Builds a 256-entry lookup table for each colour channel from a colour mode and an amount, then
 * recolours a 32-bit surface by passing each pixel's red, green and blue bytes through those
 * tables. colorTables starts all three channels as identity and then rewrites only the channel or
 * channels the mode touches. AdjustColors checks the mode and the surface before building any
 * table, so a refused call costs nothing.
 */
#include "engine/colors.h"

#include "core/rounding.h"

#include <algorithm>

namespace mevo {

namespace {

// The pivot of the contrast modes: channels above it move up, the others down.
constexpr int kContrastPivot = 112;

// Each entry is c moved by c*amount/255, rounded and clamped. With amount 100 and direction 1, c =
// 200 gives 278.43, clamped to 255. With contrast on, c = 112 flips to darkening and gives 68.08,
// so 68, while c = 113 gives 157.31, so 157. A negative amount reverses the direction.
void fill(std::uint8_t (&table)[256], int amount, int direction, bool contrast) {
    for (int c = 0; c < 256; ++c) {
        int sign = direction;
        if (contrast && c <= kContrastPivot)
            sign = -sign;
        const double v = roundHalfEven(c + sign * (c * double(amount) / 255.0));
        table[c] = std::uint8_t(std::clamp(v, 0.0, 255.0));
    }
}

void identity(std::uint8_t (&table)[256]) {
    for (int c = 0; c < 256; ++c)
        table[c] = std::uint8_t(c);
}

} // namespace

ChannelTables colorTables(int colorMode, std::int16_t amount) {
    ChannelTables t;
    identity(t.red);
    identity(t.green);
    identity(t.blue);
    switch (colorMode) {
    case Brighten:
    case Darken:
    case MoreContrast:
    case LessContrast: {
        const int direction = colorMode == Brighten || colorMode == MoreContrast ? 1 : -1;
        const bool contrast = colorMode == MoreContrast || colorMode == LessContrast;
        fill(t.red, amount, direction, contrast);
        // Red, green and blue share one table here, so equal channels stay equal and grey stays
        // grey.
        std::copy(std::begin(t.red), std::end(t.red), t.green);
        std::copy(std::begin(t.red), std::end(t.red), t.blue);
        break;
    }
    case WeakenRed:
        fill(t.red, amount, -1, false);
        break;
    case WeakenGreen:
        fill(t.green, amount, -1, false);
        break;
    case WeakenBlue:
        fill(t.blue, amount, -1, false);
        break;
    case RemoveRed:
        std::fill(std::begin(t.red), std::end(t.red), 0);
        break;
    case RemoveGreen:
        std::fill(std::begin(t.green), std::end(t.green), 0);
        break;
    case RemoveBlue:
        std::fill(std::begin(t.blue), std::end(t.blue), 0);
        break;
    default:
        break;
    }
    return t;
}

void AdjustColors(QImage& surface, int colorMode, std::int16_t amount) {
    // Modes below 2 (none, the separator) or above 11 return here before any table is built.
    if (colorMode < Brighten || colorMode > RemoveBlue || surface.isNull() || surface.depth() != 32)
        return;
    const ChannelTables t = colorTables(colorMode, amount);
    const int w = surface.width();
    for (int y = 0; y < surface.height(); ++y) {
        auto* p = reinterpret_cast<quint32*>(surface.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 v = p[x];
            // The top byte is kept as it is; bits 16..23 index the red table, 8..15 the green and
            // 0..7 the blue.
            p[x] = (v & 0xFF000000u) | quint32(t.red[(v >> 16) & 0xFF]) << 16 |
                   quint32(t.green[(v >> 8) & 0xFF]) << 8 | t.blue[v & 0xFF];
        }
    }
}

} // namespace mevo
