#pragma once

// Format decoders behind decodePicture(); not for use outside the engine.

#include "engine/picture_decoder.h"

namespace mevo::detail {

DecodedPicture decodeJpeg(const QByteArray& bytes, const DecodeSizeHint& hint);
DecodedPicture decodePng(const QByteArray& bytes);
DecodedPicture decodeBmp(const QByteArray& bytes);
DecodedPicture decodeGif(const QByteArray& bytes);

// The two halves of decodePng(), for tests. decodePngFast() decodes the common 8-bit,
// non-interlaced PNGs without libpng and returns true only when its pixels are the ones
// decodePngLibpng() gives; otherwise it returns false and leaves `result` alone.
// `allowSimd` = false runs its portable unfilter code.
bool decodePngFast(const QByteArray& bytes, DecodedPicture& result, bool allowSimd = true);
DecodedPicture decodePngLibpng(const QByteArray& bytes);

// What the GIF and BMP decoders' header readers tell without decoding: the refusal the
// decoder would give for the header, the picture's size (a GIF's canvas) and whether it
// decodes with transparency.
struct HeaderFacts {
    LoadError error = LoadError::None;
    QSize size;
    bool alpha = false;
};
HeaderFacts gifHeaderFacts(const QByteArray& head);
HeaderFacts bmpHeaderFacts(const QByteArray& head);

inline DecodedPicture decodeFailure(LoadError error) {
    DecodedPicture result;
    result.error = error;
    return result;
}

} // namespace mevo::detail
