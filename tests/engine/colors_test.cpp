/*
 * Checks the colour-adjustment code in two steps: the per-channel lookup tables that colorTables
 * builds for a mode and amount, then AdjustColors applied to whole images, where the
 * single-channel modes change only their channel and the other mode numbers tried leave pixels
 * untouched.
 */
#include "engine/colors.h"

#include <gtest/gtest.h>

namespace {

using namespace mevo;

// Each case gives one input value and the output that all three channel tables must hold for it.
// The last rows cover amounts beyond 255, a negative amount and zero, and zero must leave the
// value as it was.
TEST(AdjustColors, ChannelFormulas) {
    const struct {
        int mode, amount, in, out;
    } cases[] = {
        {Brighten, 150, 100, 159},     {Darken, 150, 100, 41},        {Brighten, 255, 128, 255},
        {Brighten, 255, 100, 200},     {Darken, 255, 200, 0},         {MoreContrast, 100, 112, 68},
        {MoreContrast, 100, 113, 157}, {LessContrast, 100, 200, 122}, {LessContrast, 100, 50, 70},
        {Darken, 300, 200, 0}, // below 0 becomes 0
        {Brighten, -300, 200, 0},      {MoreContrast, 400, 100, 0},   {Brighten, 0, 77, 77},
        {Darken, 0, 77, 77},
    };
    for (const auto& c : cases) {
        const ChannelTables t = colorTables(c.mode, std::int16_t(c.amount));
        EXPECT_EQ(t.red[c.in], c.out) << "mode " << c.mode << " a " << c.amount << " c " << c.in;
        EXPECT_EQ(t.green[c.in], c.out);
        EXPECT_EQ(t.blue[c.in], c.out);
    }
}

TEST(AdjustColors, SingleChannelModesOnAPicture) {
    // Red and blue both start at 200, so a case that changes one of them shows the other still at
    // 200.
    const QRgb start = qRgb(200, 150, 200);
    const struct {
        int mode, amount;
        QRgb expected;
    } cases[] = {
        {WeakenRed, 150, qRgb(82, 150, 200)},
        {WeakenGreen, 150, qRgb(200, 62, 200)},
        {WeakenBlue, 150, qRgb(200, 150, 82)}, // the "复古(暗黄)" preset
        {RemoveRed, 50, qRgb(0, 150, 200)},    // the "影楼(冷峻)" preset: the amount has no effect
        {RemoveGreen, 0, qRgb(200, 0, 200)},
        {RemoveBlue, 0, qRgb(200, 150, 0)},
        {ColorNone, 200, start},
        {1, 200, start},
        {12, 200, start},
    };
    for (const auto& c : cases) {
        QImage img(3, 2, QImage::Format_RGB32);
        img.fill(start);
        AdjustColors(img, c.mode, std::int16_t(c.amount));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(img.pixel(x, y), c.expected) << "mode " << c.mode;
    }
}

// Darken at 255 sends every colour channel to 0, yet each pixel's fourth byte, set to 17 plus the
// column, must come back unchanged in all twelve pixels.
TEST(AdjustColors, EveryPixelAndTheFourthByte) {
    QImage img(4, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixel(x, y, qRgba(10 * x, 20 * y, 100, 17 + x));
    AdjustColors(img, Darken, 255);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(img.pixel(x, y), qRgba(0, 0, 0, 17 + x));
}

} // namespace
