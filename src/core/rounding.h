#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace mevo {

// Rounds to the nearest whole number, halves going to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). qRound() is not this: it rounds halves away from zero.
double roundHalfEven(double value);

// Converts a number typed as text to a whole number the way every text box and stored
// setting of the program is read: surrounding blanks ignored, a decimal fraction
// rounded half to even, the result accepted only inside [minimum, maximum].
// Returns nothing for text that is not a number or whose rounded value is out of range.
std::optional<std::int64_t> textToWhole(const QString& text, std::int64_t minimum, std::int64_t maximum);

} // namespace mevo
