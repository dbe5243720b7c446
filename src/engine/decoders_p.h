#pragma once

// Format decoders behind decodePicture(); not for use outside the engine.

#include "engine/picture_decoder.h"

namespace mevo::detail {

DecodedPicture decodeJpeg(const QByteArray& bytes, const DecodeSizeHint& hint);
DecodedPicture decodePng(const QByteArray& bytes);
DecodedPicture decodeBmp(const QByteArray& bytes);
DecodedPicture decodeGif(const QByteArray& bytes);

inline DecodedPicture decodeFailure(LoadError error) {
    DecodedPicture result;
    result.error = error;
    return result;
}

} // namespace mevo::detail
