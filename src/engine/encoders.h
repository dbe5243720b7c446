#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace mevo {

// Encodes the picture as a baseline JPEG. The quality (kMinJpegQuality..kMaxJpegQuality, 1 to
// 100; libjpeg takes anything below as 1) goes to libjpeg's jpeg_set_quality unchanged. At quality 90 and
// above colour is kept at full resolution (4:4:4) so that small coloured text and thin red lines do not
// bleed; below 90 the colour planes are halved both ways (4:2:0), the usual trade of size for quality.
// Returns an empty array when the picture is null or cannot be encoded.
QByteArray encodeJpeg(const QImage& picture, int quality);

// Writes the picture as a JPEG file. The file appears complete or not at all (written
// beside the target and renamed over it); false when it cannot be written, for instance
// because its folder does not exist.
bool SaveAsJpeg(const QImage& picture, const QString& fileName, int quality);

// The picture as the bytes of an uncompressed 24-bit BMP file (bottom-up rows, 96 dpi);
// empty when the picture is null or too large for the format.
QByteArray encodeBmp24(const QImage& picture);

// Writes the picture as an uncompressed 24-bit BMP, completely or not at all; false when it
// cannot be written.
bool SaveAsBmp24(const QImage& picture, const QString& fileName);

} // namespace mevo
