#pragma once

#include "engine/color_profile.h"
#include "engine/load_error.h"
#include "engine/picture_decoder.h"
#include "engine/render_settings.h"

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>
#include <optional>

namespace mevo {

// The size a source of `source` pixels is fitted to. With chkResize ticked: when the width
// is not 0 the height follows the aspect (the height given is ignored: the width wins),
// otherwise the width follows the height; computed in double precision and rounded half to
// even. A side that rounds to 0 becomes 1. With chkResize not ticked the source keeps its size.
// No value when the size asked for cannot be made (the side that counts is negative or 0).
std::optional<QSize> fitSize(QSize source, qint64 width, qint64 height, bool chkResize);

// Where a picture of `source` pixels ends up under the settings' size, fit mode and
// never-enlarge switch. All sizes are computed in double precision and rounded half to even.
//   Width   the rule of fitSize above (the width wins; a width of 0 follows the height).
//   Long    the longer side becomes the width number given (with a width of 0, the height's).
//   Inside  the largest size within width x height with the proportions kept; a side of 0
//           leaves that direction free (not both).
//   Canvas  as Inside, then the picture is centred on a canvas of width x height (a side of 0
//           takes the picture's own), its corner rounded half to even.
// The box of Inside and Canvas is the output's: for a quarter turn (RotateMode 2 or 3) the
// picture is fitted into height x width, so that once turned it fits width x height.
// With neverEnlarge a picture that is already within the size keeps its own (on a canvas,
// centred unscaled). Resizing off keeps every picture's size and makes no canvas.
struct FitLayout {
    QSize picture; // the size the source is resampled to, in the source's orientation
    QSize canvas;  // Canvas: the canvas, the finished picture's size; else empty
    QPoint place;  // Canvas: the top-left corner of the (turned) picture on it

    bool hasCanvas() const { return !canvas.isEmpty(); }
};
// No value when the size asked for gives no picture: no number, a negative side, the sides
// that count all 0, or a side beyond the 32-bit range.
std::optional<FitLayout> fitLayout(QSize source, const RenderSettings& settings);

// The size the source is resampled to under the settings (fitLayout's picture): what the
// JPEG decode scale and the batch's memory estimate are judged by.
std::optional<QSize> fitSize(QSize source, const RenderSettings& settings);

// The fitted picture is smaller than its source (one side smaller, none larger): only then
// is it sharpened.
bool fitReduces(QSize source, QSize fitted);

struct LoadResult {
    // Format_RGB32 at the fitted size; null when error is set. Format_ARGB32 (not
    // premultiplied) for a source with transparency when the settings keep it
    // (keepsTransparency): it was resampled with its colours weighted by their alpha.
    QImage image;
    QSize sourceSize; // the source's full size, as it is shown
    LoadError error = LoadError::None;
    ProfileOutcome profile = ProfileOutcome::None; // the source's colour profile (DecodedPicture)
};

// The pipeline carries a source's transparency to the end: for a transparent output, or to
// the canvas, where the picture is put onto the canvas colour. Otherwise transparent parts
// are flattened onto white as the picture is loaded.
bool keepsTransparency(const RenderSettings& settings);

// Loads the picture file and fits it to the settings' size (read only while resizing is on;
// no size fails with InvalidSize, a canvas beyond the memory limit with TooLarge).
// Transparent parts come out on the window background, white, unless the settings keep
// them (keepsTransparency). A JPEG is decoded at a reduced size where that still leaves twice the target size
// (decodeScale), any other picture is box-averaged down as far as that still leaves twice
// the target, then it is resampled with the Lanczos-3 filter to the exact size.
LoadResult LoadAndFit(const QString& path, const RenderSettings& settings);

// LoadAndFit's two halves, so that one decoding serves several settings: the picture decoded
// as the settings need it (a JPEG at the reduction its fitted size allows; two settings whose
// decodeScale agrees get the same pixels), and the fitting of such a decoding.
DecodedPicture loadSource(const QString& path, const RenderSettings& settings);
LoadResult fitSource(const DecodedPicture& decoded, const RenderSettings& settings);

// The largest whole factor a picture of `decoded` pixels can be averaged down by while
// staying at least twice `target` both ways; 1 when it cannot.
int boxFactor(QSize decoded, QSize target);

// Puts a picture with transparency on white; an opaque picture comes back as Format_RGB32.
QImage flattenOnWhite(const QImage& image);

// The finished picture of FitMode::Canvas: a Format_RGB32 canvas of `layout.canvas` in the
// opaque `color` with `picture` (Format_RGB32, or Format_ARGB32 blended onto the colour as
// flattenOnWhite blends onto white) at `layout.place`. Null when memory cannot be had.
QImage placeOnCanvas(const QImage& picture, const FitLayout& layout, QRgb color);

} // namespace mevo
