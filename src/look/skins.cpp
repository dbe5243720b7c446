/*
 * Holds a fixed table of seven skins, numbered 2, 5, 8, 11, 12, 13 and 16, looks them up by
 * number, and measures the contrast between two colours. The table is a function-local static
 * built on first use, so spans and pointers into it stay valid for the rest of the run.
 */
#include "look/skins.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mevo {

namespace {

const std::array<Skin, 7>& table() {
    // Table order is the order allSkins() gives; the first entry, number 2, is the skin a new
    // CaptionPanel starts with.
    static const std::array<Skin, 7> skins = {{
        {2,
         "sky blue",
         {223, 232, 246},
         {232, 240, 251},
         {150, 170, 200},
         {232, 240, 251},
         {200, 218, 243},
         {21, 66, 139},
         {0, 0, 0}},
        {5,
         "bamboo green",
         {222, 238, 224},
         {234, 246, 235},
         {120, 170, 128},
         {226, 244, 228},
         {184, 222, 190},
         {20, 84, 36},
         {0, 0, 0}},
        {8,
         "warm orange",
         {250, 234, 218},
         {253, 243, 232},
         {214, 150, 92},
         {255, 236, 214},
         {250, 200, 150},
         {110, 46, 0},
         {0, 0, 0}},
        {11,
         "graphite",
         {214, 216, 220},
         {230, 231, 234},
         {110, 114, 122},
         {88, 92, 100},
         {58, 62, 70},
         {255, 255, 255},
         {0, 0, 0}},
        {12,
         "lavender",
         {236, 224, 248},
         {244, 236, 251},
         {160, 136, 204},
         {238, 226, 251},
         {206, 178, 238},
         {72, 36, 128},
         {0, 0, 0}},
        {13,
         "rose",
         {246, 226, 230},
         {251, 238, 241},
         {204, 120, 140},
         {252, 230, 236},
         {240, 180, 196},
         {120, 16, 44},
         {0, 0, 0}},
        {16,
         "deep sea",
         {206, 216, 230},
         {226, 233, 242},
         {40, 70, 120},
         {40, 78, 140},
         {22, 48, 96},
         {255, 255, 255},
         {0, 0, 0}},
    }};
    return skins;
}

double luminance(const QColor& c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        // Turns an 8-bit channel into linear light: a straight division below the threshold, a 2.4
        // power curve above it.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // Green weighs most and blue least; white gives 1, black 0.
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

} // namespace

std::span<const Skin> allSkins() {
    return table();
}

// Linear search; a number absent from the table, such as 3, gives nullptr.
const Skin* skinByNumber(int number) {
    for (const Skin& s : table())
        if (s.number == number)
            return &s;
    return nullptr;
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // Always at least 1 and the same whichever colour comes first. Two equal colours give 1; black
    // on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace mevo
