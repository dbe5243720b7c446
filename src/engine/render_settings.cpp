/*
 * Turns a position list's index into a MarkPosition and the two size boxes' texts into a
 * TargetSize, each number held to the 32-bit range.
 */
#include "engine/render_settings.h"

#include "core/rounding.h"

#include <limits>

namespace mevo {

MarkPosition markPositionFromIndex(int index) {
    // Indices 0..5 map one to one; -1, 6 or beyond give Custom.
    if (index >= int(MarkPosition::BottomRight) && index <= int(MarkPosition::Custom))
        return MarkPosition(index);
    return MarkPosition::Custom;
}

std::optional<TargetSize> parseTargetSize(const QString& widthText, const QString& heightText) {
    constexpr std::int64_t lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
    const auto w = textToWhole(widthText, lo, hi), h = textToWhole(heightText, lo, hi);
    if (!w || !h)
        return std::nullopt;
    return TargetSize{*w, *h};
}

} // namespace mevo
