// PNG through libpng's simplified reading API, which handles every bit depth, palette,
// transparent colour (tRNS, also with 16-bit samples), interlacing and gamma itself.
// The common 8-bit files take the faster whole-buffer path of png_fast.cpp first.
//
// 16-bit samples: without a chunk that says how they are encoded, libpng takes them for
// linear light and brightens them into sRGB, far too light. Browsers and other readers take
// them as sRGB, as they do 8-bit samples, and so does the engine. A file with gAMA or sRGB
// keeps libpng's reading; cHRM names primaries, not an encoding, and changes nothing.
//
// Colour: an iCCP profile converts the decoded pixels to sRGB (color_profile.h). The
// profile describes the samples as the file holds them, so while it is in use a gAMA chunk
// beside it is not applied (the PNG standard gives iCCP the precedence) and 16-bit
// samples are read as stored. A damaged profile is dropped and the file read as without it.

#include "engine/color_profile.h"
#include "engine/decoders_p.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace mevo::detail {

// The codecs read and write QImage's 32-bit pixels as bytes blue, green, red, alpha.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// True when a chunk before the image data names the samples' encoding: gAMA or sRGB. A
// malformed chunk walk answers true, leaving such files to libpng's defaults.
bool declaresEncoding(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    for (qint64 pos = 8; pos + 8 <= size;) {
        const qint64 length = qint64(d[pos]) << 24 | d[pos + 1] << 16 | d[pos + 2] << 8 | d[pos + 3];
        const QByteArrayView type(d + pos + 4, 4);
        if (type == "IDAT" || type == "IEND")
            return false;
        if (type == "gAMA" || type == "sRGB")
            return true;
        pos += 12 + length;
    }
    return true;
}

// The largest profile read from an iCCP chunk (libpng's limit for a decompressed chunk).
constexpr size_t kMaxProfileBytes = 8000000;

quint32 be32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

struct DeflateDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The zlib stream of an iCCP chunk inflated; empty when it is damaged or too large.
QByteArray inflateProfile(const uchar* data, size_t length) {
    const std::unique_ptr<libdeflate_decompressor, DeflateDeleter> inflater(libdeflate_alloc_decompressor());
    if (!inflater)
        return {};
    for (size_t room = std::max<size_t>(length * 4, 1 << 16);; room *= 2) {
        room = std::min(room, kMaxProfileBytes);
        QByteArray out(qsizetype(room), Qt::Uninitialized);
        size_t actual = 0;
        const libdeflate_result r =
            libdeflate_zlib_decompress(inflater.get(), data, length, out.data(), room, &actual);
        if (r == LIBDEFLATE_SUCCESS) {
            out.truncate(qsizetype(actual));
            return out;
        }
        if (r != LIBDEFLATE_INSUFFICIENT_SPACE || room == kMaxProfileBytes)
            return {};
    }
}

// What the chunks before the image data say about colour.
struct PngColour {
    bool grey = false;    // colour types 0 and 4
    bool hasGama = false; // a gAMA chunk
    bool damaged = false; // an iCCP chunk that cannot be read
    QByteArray icc;       // the profile of the first readable iCCP chunk
};

PngColour readPngColour(const QByteArray& bytes) {
    PngColour colour;
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    bool sawIccp = false;
    for (size_t pos = 8; pos + 12 <= size;) {
        const size_t length = be32(d + pos);
        if (length > size - pos - 12)
            break;
        const uchar* type = d + pos + 4;
        const uchar* data = type + 4;
        const QByteArrayView name(type, 4);
        if (name == "IDAT" || name == "IEND")
            break;
        if (name == "IHDR" && length >= 13)
            colour.grey = data[9] == 0 || data[9] == 4;
        else if (name == "gAMA")
            colour.hasGama = true;
        else if (name == "iCCP" && !sawIccp) {
            sawIccp = true;
            // Profile name (1-79 bytes), NUL, compression method 0, zlib stream; CRC checked.
            const uchar* nul = static_cast<const uchar*>(std::memchr(data, 0, std::min<size_t>(length, 80)));
            const bool crcOk = libdeflate_crc32(0, type, length + 4) == be32(data + length);
            if (crcOk && nul && nul > data && size_t(nul - data) + 2 < length && nul[1] == 0)
                colour.icc = inflateProfile(nul + 2, length - size_t(nul - data) - 2);
            colour.damaged = colour.icc.isEmpty();
        }
        pos += 12 + length;
    }
    return colour;
}

// The file without its gAMA chunks.
QByteArray withoutGama(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    QByteArray out = bytes.left(8);
    size_t pos = 8;
    while (pos + 12 <= size) {
        const size_t length = be32(d + pos);
        if (length > size - pos - 12)
            break;
        if (QByteArrayView(d + pos + 4, 4) != "gAMA")
            out.append(bytes.constData() + pos, qsizetype(length + 12));
        pos += 12 + length;
    }
    out.append(bytes.constData() + pos, bytes.size() - qsizetype(pos));
    return out;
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
    const PngColour colour = readPngColour(bytes);
    SrgbConversion conversion;
    ProfileOutcome outcome = colour.damaged ? ProfileOutcome::Damaged : ProfileOutcome::None;
    if (!colour.icc.isEmpty()) {
        conversion =
            SrgbConversion::prepare(colour.icc, colour.grey ? ProfilePixels::GreyBgrx : ProfilePixels::Bgrx);
        outcome = conversion.outcome();
    }
    const bool profileInUse = outcome == ProfileOutcome::Srgb || outcome == ProfileOutcome::Converted;
    const QByteArray source = profileInUse && colour.hasGama ? withoutGama(bytes) : bytes;

    DecodedPicture result;
    if (!decodePngFast(source, result))
        result = decodePngLibpng(source);
    if (result.error != LoadError::None)
        return result;
    result.profile = outcome;
    conversion.convert(result.image);
    return result;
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
