/*
 * Rounds doubles half to even, and parses text into a whole number within bounds using that
 * rounding.
 */
#include "core/rounding.h"

#include <cfenv>
#include <cmath>

namespace mevo {

double roundHalfEven(double value) {
    // nearbyint follows the current rounding mode; make sure it is to-nearest-even.
    const int old = std::fegetround();
    if (old != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    if (old != FE_TONEAREST)
        std::fesetround(old);
    return r;
}

std::optional<std::int64_t> textToWhole(const QString& text, std::int64_t minimum, std::int64_t maximum) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // " 2.5 " becomes 2 and "3.5" becomes 4. The bounds are checked on the rounded value in double
    // before the cast, so 10.4 passes a maximum of 10 and 10.6 does not.
    const double r = roundHalfEven(v);
    if (r < static_cast<double>(minimum) || r > static_cast<double>(maximum))
        return std::nullopt;
    return static_cast<std::int64_t>(r);
}

} // namespace mevo
