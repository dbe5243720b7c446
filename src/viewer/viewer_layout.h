#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace mevo {

// Where the viewer puts a picture on a screen, in pixels.
struct PictureLayout {
    QRect rect;
    // The picture was shrunk to fit ("适合屏幕" marked); false when it keeps its own size
    // ("原始大小" marked).
    bool shrunk = false;
};

// Fit to screen: a picture larger than the screen is shrunk to it, keeping its proportions,
// and centred along the other axis; one that fits keeps its own size and is centred.
PictureLayout fitToScreen(QSize picture, QSize screen);

// Actual size: the picture at its own size, centred along each axis on which it is smaller
// than the screen and with its top or left edge at the screen's along each axis on which
// it is larger.
QRect actualSize(QSize picture, QSize screen);

// One step of panning a picture shown at its own size: the pointer moved by `delta` while
// the button is held. Along each axis the picture moves by the whole step while an edge of
// it is still outside the screen on the side it is pulled away from; a picture no larger
// than the screen does not move at all.
QRect panned(QRect picture, QSize screen, QPoint delta);

} // namespace mevo
