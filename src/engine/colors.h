#pragma once

#include <QImage>
#include <cstdint>

namespace mevo {

// ColorMode values (entries of the "色彩调整" menu; 1 is its separator).
enum ColorModeValue : int {
    ColorNone = 0,
    Brighten = 2,     // "增强亮度": c + c*a/255
    Darken = 3,       // "衰减亮度": c - c*a/255
    MoreContrast = 4, // "增强对比度": above 112 brighten, 112 or less darken
    LessContrast = 5, // "衰减对比度": above 112 darken, 112 or less brighten
    WeakenRed = 6,    // "衰减红色分量"
    WeakenGreen = 7,  // "衰减绿色分量"
    WeakenBlue = 8,   // "衰减蓝色分量"; the "复古(暗黄)" preset with a = 150
    RemoveRed = 9,    // "屏蔽红色分量"; the "影楼(冷峻)" preset (the amount is not used)
    RemoveGreen = 10, // "屏蔽绿色分量"
    RemoveBlue = 11,  // "屏蔽蓝色分量"
};

// The new value of one channel for every old value, for the three channels of a mode.
struct ChannelTables {
    std::uint8_t red[256], green[256], blue[256];
};

// Tables for a mode and an amount: each value computed in double precision, rounded to
// the nearest integer and clamped to 0..255 (a result below 0 arises only from amounts
// over 255 or under -255). Modes without an effect give identity tables.
ChannelTables colorTables(int colorMode, std::int16_t amount);

// Recolours every pixel of a 32-bit surface by ColorMode with the amount; the fourth byte
// of each pixel is kept.
void AdjustColors(QImage& surface, int colorMode, std::int16_t amount);

} // namespace mevo
