/*
 * Checks that roundHalfEven sends exact halves to the even neighbour. It also checks that
 * textToWhole trims and parses decimal or exponent text, rounds half to even, and returns nothing
 * for non-numbers, trailing junk, infinities or results outside 0..255, such as 255.5 rounding to
 * 256.
 */
#include "core/rounding.h"

#include <gtest/gtest.h>

namespace {

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const struct {
        double in, out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-2.5, -2}, {2.4, 2}, {2.6, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(mevo::roundHalfEven(c.in), c.out) << c.in;
}

TEST(Rounding, TextToWhole) {
    const struct {
        const char* text;
        std::optional<std::int64_t> out;
    } cases[] = {{"12", 12},   {" 12 ", 12}, {"12.5", 12}, {"13.5", 14},  {"abc", {}},
                 {"", {}},     {"300", {}},  {"255", 255}, {"255.5", {}}, {"-0.4", 0},
                 {"1e2", 100}, {"nan", {}},  {"inf", {}},  {"12abc", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(mevo::textToWhole(QString::fromUtf8(c.text), 0, 255), c.out) << c.text;
}

} // namespace
