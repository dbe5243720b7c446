#pragma once

#include "engine/render_settings.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QStringList>

namespace mevo {

// Top-left corner of the picture watermark (mark) on a picture: 5 pixels from the edges,
// centred, or centred on the custom fractions.
QPointF imageMarkPosition(MarkPosition position, QSizeF picture, QSizeF mark, double fractionX,
                          double fractionY);

// Top-left corner of the text watermark's line box: as above, except that the custom
// fractions give the text's top-left corner, not its centre.
QPointF textMarkPosition(MarkPosition position, QSizeF picture, QSizeF text, double fractionX,
                         double fractionY);

// The last drawing stage: stretches the border over the whole surface, draws the picture
// watermark with its transparency, at its own size or, with markWidthPercent, at that share
// of the surface's width (height by its aspect, resampled smoothly), then the text watermark, antialiased,
// in TextMarkStyle's face, size (points at 96 dpi) and colour. The border and watermark
// files are read anew on every call. A border that cannot be read is left out silently;
// a watermark that cannot be read adds the returned error line and drawing goes on.
// Needs a QGuiApplication for fonts; safe on any thread (it paints on a QImage only).
QStringList DrawMarks(QImage& surface, const RenderSettings& settings);

} // namespace mevo
