// GIF through Qt's own reader (the first frame), with the engine's size limit applied
// from the header before anything is decoded.

#include "engine/decoders_p.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <mutex>
#include <vector>

namespace mevo::detail {

namespace {

// Qt refuses pictures above its allocation limit (128 MB by default, less than a 45
// megapixel picture needs). The engine checks its own limit before Qt allocates, so
// Qt's may be as high. The setting is process-wide; it is made once, before the first
// picture this reader decodes.
void raiseQtAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(kMaxPictureBytes >> 20)); });
}

quint16 u16(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}

// Qt's reader keeps what it decoded of a frame whose data ends early (and of a tiny file
// that claims a huge picture) and fills the rest. Before handing the file over, walk it to
// the first frame and count the pixels its LZW data really holds.
LoadError checkFirstFrame(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    if (n < 13)
        return LoadError::Truncated;
    if (!pictureFitsMemoryLimit(u16(d + 6), u16(d + 8)) && u16(d + 6) != 0 && u16(d + 8) != 0)
        return LoadError::TooLarge;
    qint64 p = 13;
    if (d[10] & 0x80)
        p += 3 * (qint64(2) << (d[10] & 7)); // global colour table
    auto skipSubBlocks = [&](qint64& q) {
        while (q < n && d[q] != 0)
            q += 1 + d[q];
        ++q;
        return q <= n;
    };
    for (;;) {
        if (p >= n)
            return LoadError::Truncated;
        const uchar block = d[p];
        if (block == 0x3B) // trailer before any frame: no picture at all
            return LoadError::CorruptData;
        if (block == 0x21) { // extension: label, then sub-blocks
            p += 2;
            if (!skipSubBlocks(p))
                return LoadError::Truncated;
            continue;
        }
        if (block != 0x2C)
            return LoadError::CorruptData;
        break;
    }
    if (p + 11 > n)
        return LoadError::Truncated;
    const qint64 area = qint64(u16(d + p + 5)) * u16(d + p + 7);
    const uchar flags = d[p + 9];
    p += 10;
    if (flags & 0x80)
        p += 3 * (qint64(2) << (flags & 7)); // local colour table
    if (p >= n)
        return LoadError::Truncated;
    const int minCodeSize = d[p++];
    if (minCodeSize < 1 || minCodeSize > 11)
        return LoadError::CorruptData;

    // LZW, counting the pixels each code stands for; the table holds only string lengths.
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<quint16> length(4096, 1);
    int codeSize = minCodeSize + 1, next = clear + 2, previous = -1;
    qint64 pixels = 0;
    quint32 bits = 0;
    int bitCount = 0;
    while (pixels < area && p < n && d[p] != 0) {
        const qint64 blockEnd = std::min(n, p + 1 + d[p]);
        for (++p; p < blockEnd && pixels < area; ++p) {
            bits |= quint32(d[p]) << bitCount;
            bitCount += 8;
            while (bitCount >= codeSize && pixels < area) {
                const int code = int(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clear) {
                    codeSize = minCodeSize + 1, next = clear + 2, previous = -1;
                    continue;
                }
                if (code == end)
                    return pixels >= area ? LoadError::None : LoadError::Truncated;
                if (previous < 0) {
                    if (code > clear)
                        return LoadError::CorruptData;
                    pixels += 1;
                } else {
                    if (code > next || (code == next && next >= 4096))
                        return LoadError::CorruptData;
                    pixels += code == next ? length[size_t(previous)] + 1 : length[size_t(code)];
                    if (next < 4096) {
                        length[size_t(next)] = quint16(length[size_t(previous)] + 1);
                        if (++next == (1 << codeSize) && codeSize < 12)
                            ++codeSize;
                    }
                }
                previous = code;
            }
        }
        p = blockEnd;
    }
    return pixels >= area ? LoadError::None : LoadError::Truncated;
}

} // namespace

DecodedPicture decodeGif(const QByteArray& bytes) {
    if (const LoadError e = checkFirstFrame(bytes); e != LoadError::None)
        return decodeFailure(e);
    raiseQtAllocationLimit();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return decodeFailure(LoadError::FileUnreadable);
    QImageReader reader(&buffer, "gif");
    const QSize size = reader.size();
    if (size.isEmpty())
        return decodeFailure(LoadError::CorruptData);
    if (!pictureFitsMemoryLimit(size.width(), size.height()))
        return decodeFailure(LoadError::TooLarge);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return decodeFailure(LoadError::CorruptData);
    DecodedPicture result;
    result.sourceSize = image.size();
    result.image =
        image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.image.isNull())
        return decodeFailure(LoadError::OutOfMemory);
    return result;
}

} // namespace mevo::detail
