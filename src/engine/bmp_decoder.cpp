// BMP decoded by the engine itself: every header field is checked against the file
// before it is used, a file too short for its pixels is refused, and a run-length
// picture whose runs overflow a row or the picture is refused. Pixels that a valid
// run-length picture skips (delta and early end-of-line codes) come out transparent.

#include "engine/decoders_p.h"

#include <bit>
#include <cstring>
#include <vector>

namespace mevo::detail {

namespace {

enum Compression : quint32 {
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitfields = 3,
    BiJpeg = 4,
    BiPng = 5,
    BiAlphaBitfields = 6
};

quint16 u16(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}
quint32 u32(const uchar* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// One colour channel of a bit-field pixel, scaled to 0..255. A mask of 0 gives 0.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint64 maximum = 0;

    static bool make(quint32 mask, Channel& out) {
        out = {};
        if (mask == 0)
            return true;
        out.mask = mask;
        out.shift = std::countr_zero(mask);
        const quint32 bits = mask >> out.shift;
        if ((bits & (bits + 1)) != 0)
            return false; // the bits of a channel must be contiguous
        out.maximum = bits;
        return true;
    }
    uchar operator()(quint32 pixel) const {
        if (maximum == 0)
            return 0;
        const quint64 v = (pixel & mask) >> shift;
        return uchar((v * 255 + maximum / 2) / maximum);
    }
};

struct Header {
    qint64 width = 0, height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    quint32 compression = BiRgb;
    quint32 colorsUsed = 0;
    quint32 pixelOffset = 0;
    qint64 paletteOffset = 0;
    int paletteEntrySize = 4;
    quint32 masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
};

LoadError readHeader(const uchar* d, qint64 n, Header& h) {
    if (n < 14 + 4)
        return LoadError::Truncated;
    h.pixelOffset = u32(d + 10);
    const quint32 headerSize = u32(d + 14);
    const bool core = headerSize == 12;                      // OS/2 1.x: 16-bit sizes, 3-byte palette
    const bool os2v2 = headerSize == 16 || headerSize == 64; // OS/2 2.x
    if (!core && !os2v2 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        return LoadError::CorruptData;
    if (14 + qint64(headerSize) > n)
        return LoadError::Truncated;
    const uchar* ih = d + 14;
    int planes;
    if (core) {
        h.width = u16(ih + 4);
        h.height = u16(ih + 6);
        planes = u16(ih + 8);
        h.bitsPerPixel = u16(ih + 10);
        h.paletteEntrySize = 3;
    } else {
        h.width = qint32(u32(ih + 4));
        h.height = qint32(u32(ih + 8));
        planes = u16(ih + 12);
        h.bitsPerPixel = u16(ih + 14);
        if (headerSize >= 20)
            h.compression = u32(ih + 16);
        if (headerSize >= 36)
            h.colorsUsed = u32(ih + 32);
    }
    h.paletteOffset = 14 + qint64(headerSize);
    if (planes != 1)
        return LoadError::CorruptData;
    if (os2v2 && (h.compression == 3 || h.compression == 4))
        return LoadError::Unsupported; // OS/2 Huffman 1D and RLE24
    if (h.compression == BiJpeg || h.compression == BiPng)
        return LoadError::Unsupported;
    if (h.bitsPerPixel == 64)
        return LoadError::Unsupported;
    switch (h.bitsPerPixel) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return LoadError::CorruptData;
    }
    if (h.width <= 0 || h.height == 0)
        return LoadError::CorruptData;
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    switch (h.compression) {
    case BiRgb:
        break;
    case BiRle8:
        if (h.bitsPerPixel != 8 || h.topDown)
            return LoadError::CorruptData;
        break;
    case BiRle4:
        if (h.bitsPerPixel != 4 || h.topDown)
            return LoadError::CorruptData;
        break;
    case BiBitfields:
    case BiAlphaBitfields:
        if (h.bitsPerPixel != 16 && h.bitsPerPixel != 32)
            return LoadError::CorruptData;
        break;
    default:
        return LoadError::CorruptData;
    }
    if (!pictureFitsMemoryLimit(h.width, h.height))
        return LoadError::TooLarge;

    // Colour masks: defaults for plain 16 and 32 bits; bit fields after a 40-byte header
    // or inside the longer headers. Only an explicit bit-field picture has alpha.
    if (h.bitsPerPixel == 16 && h.compression == BiRgb) {
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    } else if (h.bitsPerPixel == 32 && h.compression == BiRgb) {
        h.masks[0] = 0xFF0000, h.masks[1] = 0x00FF00, h.masks[2] = 0x0000FF;
    } else if (h.compression == BiBitfields || h.compression == BiAlphaBitfields) {
        const int count = h.compression == BiAlphaBitfields ? 4 : 3;
        const uchar* m;
        if (headerSize == 40) {
            if (h.paletteOffset + 4 * count > n)
                return LoadError::Truncated;
            m = d + h.paletteOffset;
            h.paletteOffset += 4 * count;
        } else if (headerSize >= 52) {
            m = ih + 40;
        } else {
            return LoadError::CorruptData;
        }
        for (int i = 0; i < count; ++i)
            h.masks[i] = u32(m + 4 * i);
        if (count == 3 && headerSize >= 56)
            h.masks[3] = u32(ih + 52);
    }
    return LoadError::None;
}

bool isRunLength(const Header& h) {
    return h.compression == BiRle4 || h.compression == BiRle8;
}

// Run-length pictures may skip pixels, which stay transparent.
bool hasAlpha(const Header& h) {
    return isRunLength(h) || h.masks[3] != 0;
}

// Turns the index pictures (and run-length data) into a colour table of 256 entries;
// indexes past the file's palette are black.
LoadError readPalette(const uchar* d, qint64 n, const Header& h, QRgb palette[256]) {
    std::fill(palette, palette + 256, qRgb(0, 0, 0));
    if (h.bitsPerPixel > 8)
        return LoadError::None;
    const qint64 room = n - h.paletteOffset;
    if (room < 0)
        return LoadError::Truncated;
    if (h.colorsUsed > quint64(room) / h.paletteEntrySize)
        return LoadError::CorruptData; // claims more colours than the file holds
    qint64 count = 1 << h.bitsPerPixel;
    if (h.colorsUsed != 0 && h.colorsUsed < quint32(count))
        count = h.colorsUsed;
    // Some OS/2 files carry a shorter palette; it ends where the pixels begin.
    if (h.pixelOffset >= h.paletteOffset)
        count = std::min<qint64>(count, (qint64(h.pixelOffset) - h.paletteOffset) / h.paletteEntrySize);
    count = std::min<qint64>(count, room / h.paletteEntrySize);
    for (qint64 i = 0; i < count; ++i) {
        const uchar* e = d + h.paletteOffset + i * h.paletteEntrySize;
        palette[i] = qRgb(e[2], e[1], e[0]);
    }
    return LoadError::None;
}

LoadError decodeUncompressed(const uchar* d, qint64 n, const Header& h, const QRgb palette[256],
                             QImage& image) {
    const qint64 bpp = h.bitsPerPixel;
    const qint64 stride = (h.width * bpp + 31) / 32 * 4;
    const qint64 lastRowBytes = (h.width * bpp + 7) / 8; // the last row's padding may be missing
    if (qint64(h.pixelOffset) + stride * (h.height - 1) + lastRowBytes > n)
        return LoadError::Truncated;
    Channel r, g, b, a;
    if (bpp >= 16 && (!Channel::make(h.masks[0], r) || !Channel::make(h.masks[1], g) ||
                      !Channel::make(h.masks[2], b) || !Channel::make(h.masks[3], a)))
        return LoadError::CorruptData;
    const bool alpha = h.masks[3] != 0;
    const int w = int(h.width);
    for (qint64 row = 0; row < h.height; ++row) {
        const uchar* in = d + h.pixelOffset + row * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(h.topDown ? row : h.height - 1 - row)));
        switch (bpp) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const int perByte = 8 / int(bpp);
            const int mask = (1 << bpp) - 1;
            for (int x = 0; x < w; ++x) {
                const int shift = int(8 - bpp - (x % perByte) * bpp);
                out[x] = palette[(in[x / perByte] >> shift) & mask];
            }
            break;
        }
        case 24:
            for (int x = 0; x < w; ++x, in += 3)
                out[x] = qRgb(in[2], in[1], in[0]);
            break;
        case 16:
            for (int x = 0; x < w; ++x, in += 2) {
                const quint32 px = u16(in);
                out[x] = qRgba(r(px), g(px), b(px), alpha ? a(px) : 255);
            }
            break;
        case 32:
            for (int x = 0; x < w; ++x, in += 4) {
                const quint32 px = u32(in);
                out[x] = qRgba(r(px), g(px), b(px), alpha ? a(px) : 255);
            }
            break;
        }
    }
    return LoadError::None;
}

// Run-length data, read strictly: a run past the end of a row or below the last row, an
// offset past the picture, or data that stops before the end-of-picture code is refused.
LoadError decodeRunLength(const uchar* d, qint64 n, const Header& h, const QRgb palette[256], QImage& image) {
    const bool four = h.compression == BiRle4;
    const qint64 w = h.width, height = h.height;
    image.fill(Qt::transparent);            // what the runs skip stays transparent
    qint64 p = h.pixelOffset, x = 0, y = 0; // y counts rows from the bottom
    auto put = [&](qint64 px, int index) {
        reinterpret_cast<QRgb*>(image.scanLine(int(height - 1 - y)))[px] = palette[index];
    };
    for (;;) {
        if (p + 2 > n)
            return LoadError::Truncated;
        const int first = d[p], second = d[p + 1];
        p += 2;
        if (first > 0) { // a run of one index (two alternating indexes for 4 bits)
            if (y >= height || x + first > w)
                return LoadError::CorruptData;
            for (int i = 0; i < first; ++i)
                put(x + i, four ? ((i & 1) ? second & 0x0F : second >> 4) : second);
            x += first;
            continue;
        }
        if (second == 0) { // end of line
            x = 0;
            if (++y > height)
                return LoadError::CorruptData;
        } else if (second == 1) { // end of picture
            return LoadError::None;
        } else if (second == 2) { // move right and up
            if (p + 2 > n)
                return LoadError::Truncated;
            x += d[p];
            y += d[p + 1];
            p += 2;
            if (x > w || y > height)
                return LoadError::CorruptData;
        } else { // a literal run of `second` indexes, padded to a 16-bit boundary
            const qint64 count = second;
            const qint64 bytes = four ? (count + 1) / 2 : count;
            if (p + bytes > n)
                return LoadError::Truncated;
            if (y >= height || x + count > w)
                return LoadError::CorruptData;
            for (qint64 i = 0; i < count; ++i)
                put(x + i, four ? ((i & 1) ? d[p + i / 2] & 0x0F : d[p + i / 2] >> 4) : d[p + i]);
            x += count;
            p += (bytes + 1) & ~qint64(1);
        }
    }
}

} // namespace

DecodedPicture decodeBmp(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    Header h;
    if (const LoadError e = readHeader(d, n, h); e != LoadError::None)
        return decodeFailure(e);
    if (h.pixelOffset >= n)
        return decodeFailure(LoadError::Truncated);
    QRgb palette[256];
    if (const LoadError e = readPalette(d, n, h, palette); e != LoadError::None)
        return decodeFailure(e);

    const bool runLength = isRunLength(h);
    QImage image(int(h.width), int(h.height), hasAlpha(h) ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return decodeFailure(LoadError::OutOfMemory);
    const LoadError e =
        runLength ? decodeRunLength(d, n, h, palette, image) : decodeUncompressed(d, n, h, palette, image);
    if (e != LoadError::None)
        return decodeFailure(e);
    DecodedPicture result;
    result.sourceSize = image.size();
    result.image = std::move(image);
    return result;
}

HeaderFacts bmpHeaderFacts(const QByteArray& head) {
    HeaderFacts facts;
    Header h;
    facts.error = readHeader(reinterpret_cast<const uchar*>(head.constData()), head.size(), h);
    if (facts.error != LoadError::None)
        return facts;
    facts.size = QSize(int(h.width), int(h.height));
    facts.alpha = hasAlpha(h);
    return facts;
}

} // namespace mevo::detail
