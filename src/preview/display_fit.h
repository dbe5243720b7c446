#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace mevo {

// The rectangle a picture of `picture` pixels is shown in inside a pane of `pane` pixels:
// never enlarged, scaled down to the pane's width when it is relatively wider (or as wide)
// and to the pane's height when it is relatively taller, and centred. Fractions are kept;
// how they land on whole screen pixels is onScreen()'s business.
QRectF fitDisplayRect(QSizeF picture, QSizeF pane);

// The widget geometry for a display rectangle: each edge rounded to the nearest pixel.
QRect onScreen(const QRectF& rect);

// The status line's picture information: file name (the text after the last "/"), size in
// pixels and length in whole kilobytes.
QString pictureInfoText(const QString& path, QSize size, qint64 bytes);

} // namespace mevo
