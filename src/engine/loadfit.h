#pragma once

#include "engine/color_profile.h"
#include "engine/load_error.h"
#include "engine/render_settings.h"

#include <QImage>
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
// The same for the settings' size and switch; no value as well when the size is not a number.
std::optional<QSize> fitSize(QSize source, const RenderSettings& settings);

struct LoadResult {
    QImage image; // Format_RGB32 at the fitted size; null when error is set
    LoadError error = LoadError::None;
    ProfileOutcome profile = ProfileOutcome::None; // the source's colour profile (DecodedPicture)
};

// Loads the picture file and fits it to the settings' size (read only while resizing is on;
// no size fails with InvalidSize). Transparent parts come out on the window background,
// white. A JPEG is decoded at a reduced size where that still leaves twice the target size
// (decodeScale), any other picture is box-averaged down as far as that still leaves twice
// the target, then it is resampled with the Lanczos-3 filter to the exact size.
LoadResult LoadAndFit(const QString& path, const RenderSettings& settings);

// The largest whole factor a picture of `decoded` pixels can be averaged down by while
// staying at least twice `target` both ways; 1 when it cannot.
int boxFactor(QSize decoded, QSize target);

// Puts a picture with transparency on white; an opaque picture comes back as Format_RGB32.
QImage flattenOnWhite(const QImage& image);

} // namespace mevo
