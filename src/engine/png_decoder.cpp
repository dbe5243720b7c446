// PNG through libpng's simplified reading API, which handles every bit depth, palette,
// transparent colour (tRNS, also with 16-bit samples), interlacing and gamma itself.
// The common 8-bit files take the faster whole-buffer path of png_fast.cpp first.

#include "engine/decoders_p.h"

#include <png.h>

namespace mevo::detail {

// The codecs read and write QImage's 32-bit pixels as bytes blue, green, red, alpha.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

LoadError classifyPngMessage(const char* message) {
    const QByteArray text(message);
    if (text.contains("memory"))
        return LoadError::OutOfMemory;
    if (text.contains("Not enough image data") || text.contains("end of data") || text.contains("EOF") ||
        text.contains("Read Error"))
        return LoadError::Truncated;
    return LoadError::CorruptData;
}

} // namespace

DecodedPicture decodePng(const QByteArray& bytes) {
    DecodedPicture fast;
    if (decodePngFast(bytes, fast))
        return fast;
    return decodePngLibpng(bytes);
}

DecodedPicture decodePngLibpng(const QByteArray& bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size()))) {
        const LoadError error = classifyPngMessage(png.message);
        png_image_free(&png);
        return decodeFailure(error);
    }
    if (!pictureFitsMemoryLimit(png.width, png.height)) {
        png_image_free(&png);
        return decodeFailure(LoadError::TooLarge);
    }
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA; // the byte order of QImage::Format_ARGB32 on little-endian machines
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (image.isNull()) {
        png_image_free(&png);
        return decodeFailure(LoadError::OutOfMemory);
    }
    // The row stride counts components, which are bytes at 8 bits per sample.
    const bool ok =
        png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr);
    const LoadError error = ok ? LoadError::None : classifyPngMessage(png.message);
    png_image_free(&png);
    if (!ok)
        return decodeFailure(error);

    DecodedPicture result;
    result.sourceSize = image.size();
    // Without an alpha channel or tRNS every alpha byte is 0xFF: the bytes are already RGB32.
    if (!hasAlpha)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    result.image = std::move(image);
    return result;
}

} // namespace mevo::detail
