#pragma once

#include "engine/render_settings.h"

#include <QString>
#include <QtGlobal>

namespace mevo {

// About how many bytes rendering this picture holds at its peak, judged from the file's
// headers alone (nothing is decoded): the decoded picture at the size it is decoded to,
// a copy where transparency is flattened, and for a progressive JPEG the coefficients of
// the whole picture, which libjpeg keeps at full size whatever the scale; or, when larger,
// the fitted picture and its canvas (FitMode::Canvas). An unreadable or unknown file counts
// as nothing: its render fails early.
qint64 estimateRenderBytes(const QString& path, const RenderSettings& settings);

} // namespace mevo
