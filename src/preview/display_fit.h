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

// What the pane needs to know about a file before it shows it: its length and the
// picture's size as it is shown (after a JPEG's EXIF orientation). Reads headers only.
struct PictureProbe {
    bool ok = false;
    QSize size;
    qint64 bytes = 0;
};

// Fails for a missing or unreadable file and for one that is not a JPEG, PNG, GIF or BMP by
// its first bytes. A header the quick reader cannot measure is measured by decoding.
PictureProbe probePicture(const QString& path);

// The status line's picture information: file name (the text after the last "/"), size in
// pixels and length in whole kilobytes.
QString pictureInfoText(const QString& path, QSize size, qint64 bytes);

} // namespace mevo
