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
// The same with an ICC profile in APP2 segments right after the JFIF header; an empty
// profile writes none, and the bytes are those of the call above.
QByteArray encodeJpeg(const QImage& picture, int quality, const QByteArray& iccProfile);

// The picture as a lossy WebP (libwebp, quality 0..100 as for JPEG, its default effort),
// with transparency when it has an alpha channel that is not fully opaque and with the
// ICC profile (an ICCP chunk) when one is given. Empty when the picture is null or larger
// than WebP's 16383 pixels a side.
QByteArray encodeWebp(const QImage& picture, int quality, const QByteArray& iccProfile = {});
inline constexpr int kMaxWebpSide = 16383;

// The picture as a lossless 8-bit PNG: RGBA when it has an alpha channel that is not fully
// opaque, else RGB; 96 dpi (pHYs), and the ICC profile in an iCCP chunk when one is given.
// Empty when the picture is null or cannot be encoded.
QByteArray encodePng(const QImage& picture, const QByteArray& iccProfile = {});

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
