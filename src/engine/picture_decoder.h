#pragma once

#include "engine/color_profile.h"
#include "engine/load_error.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace mevo {

enum class PictureFormat { Unknown, Jpeg, Png, Gif, Bmp };

// Recognises a picture by its first bytes, never by its file name.
PictureFormat sniffPictureFormat(const QByteArray& bytes);

struct DecodedPicture {
    // Format_RGB32 for opaque pictures, Format_ARGB32 (not premultiplied) for pictures with
    // transparency; null when error is set. May be smaller than sourceSize (see DecodeSizeHint).
    QImage image;
    // The picture's full size as it is shown, after the EXIF orientation of a JPEG.
    QSize sourceSize;
    LoadError error = LoadError::None;
    // The embedded colour profile (JPEG, PNG): with one other than sRGB the pixels have been
    // converted to sRGB; a damaged one was dropped and the pixels are as the file holds them.
    ProfileOutcome profile = ProfileOutcome::None;
};

// Given the full (oriented) size of a picture, returns the size the caller will scale it
// to. A JPEG is then decoded at the smallest DCT-scaled size (1/2, 1/4 or 1/8) that is
// still at least twice that size in both directions. An empty result asks for full size.
using DecodeSizeHint = std::function<QSize(QSize sourceSize)>;

// Decodes JPEG (EXIF orientation applied), PNG, GIF (first frame) and BMP. Every pixel of
// a returned picture comes from the file or is a defined fill (BMP run-length pictures
// that skip pixels leave them transparent); damaged and truncated files are refused.
DecodedPicture decodePicture(const QByteArray& bytes, const DecodeSizeHint& hint = {});

// Reads the file and decodes it; a missing or unreadable file is an error, not a picture.
DecodedPicture decodePictureFile(const QString& path, const DecodeSizeHint& hint = {});

} // namespace mevo
