#include "engine/picture_probe.h"

#include "engine/decoders_p.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace mevo {

namespace {

// Headers (with a GIF's tables and extensions) are read in pieces of this size.
constexpr qint64 kHeadBytes = 64 * 1024;

quint16 be16(const uchar* p) {
    return quint16((p[0] << 8) | p[1]);
}
quint32 be32(const uchar* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}
quint16 read16(const uchar* p, bool bigEndian) {
    return bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
}
quint32 read32(const uchar* p, bool bigEndian) {
    return bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                     : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

PictureProbe failed(PictureProbe probe, LoadError error) {
    probe.ok = false;
    probe.error = error;
    return probe;
}

bool isFrameMarker(uchar marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The next marker at or after `at`, as libjpeg finds it: bytes other than 0xFF are skipped
// (a segment whose length is off leaves some), fill bytes 0xFF are skipped, and so is a
// stuffed 0xFF 0x00. Returns the offset of the marker's 0xFF, or -1 at the end of the file.
qint64 nextMarker(QFile& file, qint64 at, uchar& marker) {
    constexpr qint64 kChunk = 4096;
    bool sawFF = false;
    while (file.seek(at)) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            return -1;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const auto c = uchar(chunk[i]);
            if (!sawFF) {
                sawFF = c == 0xFF;
            } else if (c != 0xFF) {
                if (c != 0x00) {
                    marker = c;
                    return at + i - 1;
                }
                sawFF = false;
            }
        }
        at += chunk.size();
    }
    return -1;
}

// Walks the marker segments to the frame header, seeking over the others; reads the APP1
// segments on the way for the orientation.
PictureProbe probeJpeg(QFile& file, PictureProbe probe) {
    qint64 at = 2;
    uchar head[2];
    uchar marker = 0;
    while ((at = nextMarker(file, at, marker)) >= 0) {
        at += 2;
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (!file.seek(at) || file.read(reinterpret_cast<char*>(head), 2) < 2)
            return failed(probe, LoadError::Truncated);
        // A length below 2 skips nothing further, as libjpeg reads it; only a frame needs one.
        const qint64 length = std::max<qint64>(2, be16(head));
        if (marker == 0xD9 || marker == 0xDA || (isFrameMarker(marker) && be16(head) < 8))
            return failed(probe, LoadError::CorruptData);
        if (marker == 0xE1 && probe.orientation == 1) {
            const QByteArray data = file.read(length - 2);
            probe.orientation = exifOrientation(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                std::size_t(data.size()));
        } else if (isFrameMarker(marker)) {
            uchar sof[6 + 3 * 4] = {};
            if (file.read(reinterpret_cast<char*>(sof), sizeof sof) < 6)
                return failed(probe, LoadError::Truncated);
            const int height = be16(sof + 1), width = be16(sof + 3);
            if (width <= 0 || height <= 0)
                return failed(probe, LoadError::CorruptData);
            if (!pictureFitsMemoryLimit(width, height))
                return failed(probe, LoadError::TooLarge);
            probe.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            probe.components = std::clamp<int>(sof[5], 0, 4);
            for (int c = 0; c < probe.components; ++c) {
                probe.hSampling[c] = std::uint8_t(std::max(1, sof[6 + 3 * c + 1] >> 4));
                probe.vSampling[c] = std::uint8_t(std::max(1, sof[6 + 3 * c + 1] & 0x0F));
            }
            probe.storedSize = QSize(width, height);
            // The orientation comes before the frame in every file that has one (APP1
            // follows SOI); one after the frame is not looked for.
            probe.size = probe.orientation >= 5 ? probe.storedSize.transposed() : probe.storedSize;
            probe.ok = true;
            return probe;
        }
        at += length;
    }
    return failed(probe, LoadError::Truncated);
}

// IHDR, then the chunks up to the first IDAT for a transparent colour (tRNS).
PictureProbe probePng(QFile& file, PictureProbe probe) {
    uchar h[33];
    if (!file.seek(0) || file.read(reinterpret_cast<char*>(h), sizeof h) < qint64(sizeof h))
        return failed(probe, LoadError::Truncated);
    if (std::memcmp(h + 12, "IHDR", 4) != 0)
        return failed(probe, LoadError::CorruptData);
    const quint32 width = be32(h + 16), height = be32(h + 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return failed(probe, LoadError::CorruptData);
    if (!pictureFitsMemoryLimit(width, height))
        return failed(probe, LoadError::TooLarge);
    const int colourType = h[25];
    probe.storedSize = probe.size = QSize(int(width), int(height));
    probe.alpha = colourType == 4 || colourType == 6;
    qint64 at = 33;
    uchar chunk[8];
    while (!probe.alpha && file.seek(at) && file.read(reinterpret_cast<char*>(chunk), 8) == 8) {
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0)
            break;
        if (std::memcmp(chunk + 4, "tRNS", 4) == 0)
            probe.alpha = true;
        at += 12 + qint64(be32(chunk));
    }
    probe.ok = true;
    return probe;
}

// A GIF's and a BMP's header are read by their decoders' own header readers, so that the
// probe and the decoder agree on the canvas and on what is refused.
PictureProbe probeWithDecoder(QFile& file, PictureProbe probe) {
    file.seek(0);
    QByteArray head = file.read(kHeadBytes);
    detail::HeaderFacts facts =
        probe.format == PictureFormat::Gif ? detail::gifHeaderFacts(head) : detail::bmpHeaderFacts(head);
    if (facts.error == LoadError::Truncated && head.size() < file.size()) {
        // Long extensions before the first frame: read the whole file.
        file.seek(0);
        head = file.readAll();
        facts =
            probe.format == PictureFormat::Gif ? detail::gifHeaderFacts(head) : detail::bmpHeaderFacts(head);
    }
    if (facts.error != LoadError::None)
        return failed(probe, facts.error);
    probe.storedSize = probe.size = facts.size;
    probe.alpha = facts.alpha;
    probe.ok = true;
    return probe;
}

} // namespace

int exifOrientation(const std::uint8_t* app1, std::size_t length) {
    if (length < 14 || std::memcmp(app1, "Exif\0\0", 6) != 0)
        return 1;
    const uchar* tiff = app1 + 6;
    const quint32 size = quint32(length - 6);
    bool big;
    if (std::memcmp(tiff, "MM", 2) == 0)
        big = true;
    else if (std::memcmp(tiff, "II", 2) == 0)
        big = false;
    else
        return 1;
    if (read16(tiff + 2, big) != 42)
        return 1;
    const quint32 ifd = read32(tiff + 4, big);
    if (ifd > size - 2)
        return 1;
    const quint32 count = read16(tiff + ifd, big);
    for (quint32 i = 0; i < count; ++i) {
        const quint64 entry = quint64(ifd) + 2 + 12 * quint64(i);
        if (entry + 12 > size)
            break;
        const uchar* e = tiff + entry;
        if (read16(e, big) == 0x0112 && read16(e + 2, big) == 3 /* SHORT */) {
            const int value = read16(e + 8, big);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

PictureProbe probePicture(const QString& path) {
    PictureProbe probe;
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return failed(probe, LoadError::FileMissing);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return failed(probe, LoadError::FileUnreadable);
    probe.bytes = file.size();
    probe.format = sniffPictureFormat(file.peek(16));
    switch (probe.format) {
    case PictureFormat::Jpeg:
        return probeJpeg(file, probe);
    case PictureFormat::Png:
        return probePng(file, probe);
    case PictureFormat::Gif:
    case PictureFormat::Bmp:
        return probeWithDecoder(file, probe);
    case PictureFormat::Unknown:
        break;
    }
    return failed(probe, LoadError::UnknownFormat);
}

int jpegScaleDenominator(QSize stored, QSize storedTarget) {
    if (storedTarget.isEmpty())
        return 1;
    for (int d : {8, 4, 2}) {
        const qint64 w = (qint64(stored.width()) + d - 1) / d, h = (qint64(stored.height()) + d - 1) / d;
        if (w >= 2 * qint64(storedTarget.width()) && h >= 2 * qint64(storedTarget.height()))
            return d;
    }
    return 1;
}

int decodeScale(const PictureProbe& probe, QSize target) {
    if (!probe.ok || probe.format != PictureFormat::Jpeg)
        return 1;
    return jpegScaleDenominator(probe.storedSize, probe.orientation >= 5 ? target.transposed() : target);
}

QSize decodedSize(const PictureProbe& probe, QSize target) {
    const int d = decodeScale(probe, target);
    return QSize((probe.storedSize.width() + d - 1) / d, (probe.storedSize.height() + d - 1) / d);
}

} // namespace mevo
