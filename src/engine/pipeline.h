#pragma once

#include "engine/picture_decoder.h"
#include "engine/render_settings.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace mevo {

struct RenderResult {
    // The finished picture at 96 dpi, Format_RGB32, or Format_ARGB32 (not premultiplied)
    // for a transparent source with keepTransparency; null when ok is false.
    QImage image;
    // False when the picture could not be made (unreadable source, size settings that
    // give no picture, memory): nothing should be saved for it.
    bool ok = false;
    // Lines for ErrorLogText, each ending in "。" and CR LF; any line means HadErrors.
    // A watermark that cannot be read adds a line while the picture is still ok.
    QStringList errorLines;
    // Text for ShowStatus, empty when there is nothing to show.
    QString statusText;
    // The source's pixels were converted from its embedded colour profile to sRGB: an
    // output should say it is sRGB.
    bool convertedToSrgb = false;
};

// Turns one picture file into the finished picture: load and fit (fitLayout), sharpening
// (when asked for and the picture was made smaller), colours (ColorMode > 1 and an
// AdjustAmount within 16 bits), blur (BlurAmount not 0), rotation (RotateMode > 1), the
// canvas (FitMode::Canvas), then border and watermarks, on the canvas when there is one.
// A source's transparency is carried through every stage when keepsTransparency says so:
// to the end with keepTransparency, else onto the canvas colour. A pure function of its arguments: safe to
// call on several threads at once (fonts need a QGuiApplication to exist).
//
// The caller keeps what belongs to it: a run records the error lines in its log, a window
// shows the status text and keeps the picture. A preview renders at its display width by
// putting that width into the settings' size, and fits a turned picture into its pane itself.
RenderResult renderPicture(const QString& path, const RenderSettings& settings);

// The same from a picture decoded already (loadSource): several settings share one decoding.
// `path` names the picture in error lines.
RenderResult renderPicture(const QString& path, const DecodedPicture& source, const RenderSettings& settings);

} // namespace mevo
