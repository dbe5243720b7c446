// PNG through libpng's simplified reading API, which handles every bit depth, palette,
// transparent colour (tRNS, also with 16-bit samples), interlacing and gamma itself.
// The common 8-bit files take the faster whole-buffer path of png_fast.cpp first.
//
// 16-bit samples: without a chunk that says how they are encoded, libpng takes them for
// linear light and brightens them into sRGB, far too light. Browsers and other readers take
// them as sRGB, as they do 8-bit samples, and so does the engine. A file with gAMA, sRGB,
// iCCP or cHRM keeps libpng's reading.

#include "engine/decoders_p.h"

#include <png.h>

namespace mevo::detail {

// The codecs read and write QImage's 32-bit pixels as bytes blue, green, red, alpha.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// True when a chunk before the image data names the samples' encoding: gAMA, sRGB, iCCP
// or cHRM (libpng reads only these before IDAT). A malformed chunk walk answers true,
// leaving such files to libpng's defaults.
bool declaresEncoding(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    for (qint64 pos = 8; pos + 8 <= size;) {
        const qint64 length = qint64(d[pos]) << 24 | d[pos + 1] << 16 | d[pos + 2] << 8 | d[pos + 3];
        const QByteArrayView type(d + pos + 4, 4);
        if (type == "IDAT" || type == "IEND")
            return false;
        if (type == "gAMA" || type == "sRGB" || type == "iCCP" || type == "cHRM")
            return true;
        pos += 12 + length;
    }
    return true;
}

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
    if ((png.format & PNG_FORMAT_FLAG_LINEAR) != 0 && !declaresEncoding(bytes))
        png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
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
