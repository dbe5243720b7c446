#include "batch/render_memory.h"

#include "engine/rounding.h"

#include <QFile>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <limits>

namespace mevo {

namespace {

constexpr qint64 kBytesPerPixel = 4;

quint16 be16(const uchar* p) {
    return quint16((p[0] << 8) | p[1]);
}
quint32 be32(const uchar* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}
quint16 le16(const uchar* p) {
    return quint16(p[0] | (p[1] << 8));
}
qint32 le32(const uchar* p) {
    return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
}

// The size the picture is fitted to, as the engine's size rule gives it (the width wins).
QSize targetSize(QSize source, const RenderSettings& s) {
    if (!s.chkResize)
        return source;
    const qint64 limit = std::numeric_limits<int>::max();
    const qint64 w = textToWhole(s.widthText, 0, limit).value_or(0);
    const qint64 h = textToWhole(s.heightText, 0, limit).value_or(0);
    if (w > 0)
        return {int(w),
                int(std::max(1.0, roundHalfEven(double(source.height()) * double(w) / source.width())))};
    if (h > 0)
        return {int(std::max(1.0, roundHalfEven(double(source.width()) * double(h) / source.height()))),
                int(h)};
    return source;
}

// The JPEG decoder's scale: the smallest 1/2, 1/4 or 1/8 that stays at least twice the
// target both ways.
int jpegDenominator(QSize source, QSize target) {
    for (int d : {8, 4, 2})
        if (qint64(source.width()) >= qint64(d) * 2 * target.width() &&
            qint64(source.height()) >= qint64(d) * 2 * target.height())
            return d;
    return 1;
}

qint64 jpegBytes(QFile& file, const RenderSettings& s) {
    // Walk the marker segments to the frame header (SOFn), seeking over the others.
    qint64 at = 2;
    uchar head[4];
    while (file.seek(at) && file.read(reinterpret_cast<char*>(head), 4) == 4) {
        if (head[0] != 0xFF)
            return 0;
        const uchar marker = head[1];
        const qint64 length = be16(head + 2);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            uchar sof[6 + 3 * 4] = {};
            if (file.read(reinterpret_cast<char*>(sof), sizeof sof) < 6)
                return 0;
            const int height = be16(sof + 1), width = be16(sof + 3), components = std::min<int>(sof[5], 4);
            if (width <= 0 || height <= 0)
                return 0;
            const QSize source(width, height);
            const int d = jpegDenominator(source, targetSize(source, s));
            const qint64 decoded = qint64((width + d - 1) / d) * ((height + d - 1) / d) * kBytesPerPixel;
            const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            qint64 coefficients = 0;
            if (progressive) {
                int hMax = 1, vMax = 1;
                for (int c = 0; c < components; ++c) {
                    hMax = std::max(hMax, sof[6 + 3 * c + 1] >> 4);
                    vMax = std::max(vMax, sof[6 + 3 * c + 1] & 0x0F);
                }
                for (int c = 0; c < components; ++c) {
                    const int h = std::max(1, sof[6 + 3 * c + 1] >> 4),
                              v = std::max(1, sof[6 + 3 * c + 1] & 0x0F);
                    const qint64 blocksAcross = (qint64(width) * h / hMax + 7) / 8;
                    const qint64 blocksDown = (qint64(height) * v / vMax + 7) / 8;
                    coefficients += blocksAcross * blocksDown * 64 * 2; // 16-bit coefficients
                }
            }
            return coefficients + 2 * decoded; // the decoded picture and the resampler's pass
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return 0;
        at += 2 + length;
    }
    return 0;
}

qint64 fullDecode(qint64 width, qint64 height, bool transparency) {
    if (width <= 0 || height <= 0)
        return 0;
    // A transparent picture is flattened onto white into a second copy.
    return width * height * kBytesPerPixel * (transparency ? 2 : 1);
}

} // namespace

qint64 estimateRenderBytes(const QString& path, const RenderSettings& settings) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    uchar h[32] = {};
    if (file.read(reinterpret_cast<char*>(h), sizeof h) < 26)
        return 0;
    if (h[0] == 0xFF && h[1] == 0xD8)
        return jpegBytes(file, settings);
    if (h[0] == 0x89 && h[1] == 'P' && h[2] == 'N' && h[3] == 'G') {
        const int colourType = h[25];
        // Colour types 4 and 6 carry alpha; a palette or grey picture may still carry a
        // transparent entry, which only a later chunk tells: count it as transparent.
        return fullDecode(be32(h + 16), be32(h + 20), colourType != 2);
    }
    if (h[0] == 'G' && h[1] == 'I' && h[2] == 'F')
        return fullDecode(le16(h + 6), le16(h + 8), true);
    if (h[0] == 'B' && h[1] == 'M')
        return fullDecode(std::abs(qint64(le32(h + 18))), std::abs(qint64(le32(h + 22))), true);
    return 0;
}

} // namespace mevo
