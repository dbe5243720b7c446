#pragma once

#include "engine/render_settings.h"

#include <QImage>

namespace mevo {

// How much of the detail (the picture minus its blur) the unsharp mask adds back, in
// 1/256: light 0.375, normal 0.75, strong 1.25. 0 for Off.
int sharpenAmount(Sharpen sharpen);

// Unsharp mask of radius 1: each byte moves away from the blur of its 3 x 3 neighbourhood
// (weights 1 2 1 across and down, the edge pixels repeated outward) by sharpenAmount of the
// difference, rounded and held to 0..255. A flat area stays exactly as it is. All four bytes
// of a pixel are treated alike, so an opaque picture stays opaque; in a premultiplied
// picture the colours are then held within their alpha. Works on Format_RGB32 and
// Format_ARGB32_Premultiplied in place; Format_ARGB32 is premultiplied for the work and
// converted back. False when memory for it cannot be had.
bool sharpenSurface(QImage& surface, Sharpen sharpen);

} // namespace mevo
