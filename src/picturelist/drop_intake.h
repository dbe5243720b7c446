#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

class QMimeData;

namespace mevo {

// Whether the dragged data carries a picture itself (a picture dragged out of a browser or
// an image editor) rather than files.
bool offersPictureData(const QMimeData* data);

// The dragged picture: raw picture bytes (PNG, JPEG, GIF, BMP) are decoded by the engine's
// loader, anything else by Qt's own image conversion. Null when nothing could be decoded.
QImage droppedPicture(const QMimeData* data);

// The local files of a dragged file list, in the order the source gave them.
QStringList droppedFiles(const QMimeData* data);

// Where a dropped picture is saved: userFolder + "/temp" + the drop time as ddhhmmss +
// ".bmp"; when that name is taken (two drops within one second) a counter goes before
// ".bmp" (temp15143025_2.bmp) so that no drop overwrites another.
QString dropPicturePath(const QString& userFolder, const QDateTime& at);

// Saves the picture as a 24-bit BMP at dropPicturePath(); the written path, or empty when
// it could not be written (a missing or read-only folder, a full disk).
QString saveDroppedPicture(const QImage& picture, const QString& userFolder, const QDateTime& at);

} // namespace mevo
