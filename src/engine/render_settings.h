#pragma once

#include <QRgb>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

namespace mevo {

// The text watermark as the text watermark dialog keeps it.
struct TextMarkStyle {
    QString Text;
    int Size = 9;            // points, converted to pixels at 96 dpi
    std::uint32_t Color = 0; // 0x00BBGGRR: red in the lowest byte
    QString Font;            // face name; a missing face falls back through fontconfig

    bool operator==(const TextMarkStyle&) const = default;
};

// Where a watermark is drawn. The values are the indices of the window's position lists.
enum class MarkPosition : int {
    BottomRight = 0,
    BottomLeft = 1,
    TopLeft = 2,
    TopRight = 3,
    Centre = 4,
    Custom = 5,
};

// A position list's index as a place: -1 (nothing selected) and any index beyond the list
// are drawn like Custom.
MarkPosition markPositionFromIndex(int index);

// The size a picture is brought to, in pixels. Under FitMode::Width the width wins: when it
// is not 0 the height is ignored and follows the picture's aspect; otherwise the width
// follows the height. The other fit modes read it as fitLayout (loadfit.h) says.
struct TargetSize {
    qint64 width = 600;
    qint64 height = 0;

    bool operator==(const TargetSize&) const = default;
};

// How the size asked for is met.
enum class FitMode {
    Width,  // the width wins (the height follows the picture's aspect unless the width is 0)
    Long,   // the longer side becomes the width number given
    Inside, // the picture fits inside width x height, proportions kept (0 leaves a side free)
    Canvas, // fits inside width x height, then centred on a canvas of exactly that size
};

// Sharpening after a picture was made smaller: an unsharp mask of radius 1 adding back
// 0.375 (Light), 0.75 (Normal) or 1.25 (Strong) of the detail (see sharpenSurface).
enum class Sharpen { Off, Light, Normal, Strong };

// The size boxes' texts as numbers: blanks ignored, a decimal fraction rounded half to
// even, each within the 32-bit range. Nothing when either text is not such a number.
std::optional<TargetSize> parseTargetSize(const QString& widthText, const QString& heightText);

// Everything the per-picture pipeline reads, in pixels, switches and enum values, taken at
// the moment of the call. A plain value: the batch hands one copy to each worker thread.
struct RenderSettings {
    // Off: every picture keeps its own size and `size` is not read.
    bool resize = true;
    // The size asked for; nothing when a size box held no number, which makes every picture
    // fail (error code 8) while resizing is on.
    std::optional<TargetSize> size = TargetSize{};
    FitMode fit = FitMode::Width;
    // A picture smaller than the size asked for keeps its own size (on a canvas: centred
    // unscaled).
    bool neverEnlarge = false;
    // The canvas of FitMode::Canvas, opaque; a transparent source is put onto it.
    QRgb canvasColor = 0xFFFFFFFF;
    // Applied only to a picture the fit made smaller, before the border and watermarks.
    Sharpen sharpen = Sharpen::Off;
    // The output keeps the source's transparency (a PNG output without a canvas): nothing is
    // flattened onto white and a source with transparency comes out as Format_ARGB32 (an
    // opaque one stays Format_RGB32). A canvas takes the place of transparency.
    bool keepTransparency = false;

    // Colour adjustment: 0 (and 1) none, 2..11 the modes of the effect menu.
    int ColorMode = 0;
    // Strength of modes 2..8. Outside the 16-bit range the colour stage is skipped.
    std::int32_t AdjustAmount = 0;
    // Box blur radius; 0 = no blur. Limited to 1..500 when it is not 0.
    std::int32_t BlurAmount = 0;
    // 0 none; 2 quarter turn clockwise; 3 counter-clockwise; 4 half turn;
    // 5 "水平镜像" rows reversed (top and bottom change places); 6 "垂直镜像" columns reversed.
    int RotateMode = 0;

    MarkPosition textPosition = MarkPosition::BottomRight;
    MarkPosition imagePosition = MarkPosition::BottomRight;

    // Full path of the border frame, stretched over the whole picture; empty = none.
    QString BorderImagePath;
    // Full path of the picture watermark; empty = none.
    QString MarkImagePath;
    // The picture watermark's width as a share of the output's width, in percent (its
    // height follows); 0 = its own pixel size.
    int markWidthPercent = 0;
    bool imageMarkOn = false; // "图片水印" ticked
    bool textMarkOn = false;  // "文字水印" ticked
    TextMarkStyle textMarkStyle;

    // Custom places (MarkPosition::Custom) as fractions of the picture's width and height.
    // The text's fraction is its top-left corner; the picture watermark's is its centre.
    double TextMarkX = 0;
    double TextMarkY = 0;
    double ImageMarkX = 0;
    double ImageMarkY = 0;

    bool operator==(const RenderSettings&) const = default;
};

} // namespace mevo
