#include "batch/render_memory.h"

#include "engine/loadfit.h"
#include "engine/picture_probe.h"

#include <QSize>
#include <algorithm>

namespace mevo {

namespace {

constexpr qint64 kBytesPerPixel = 4;

qint64 pixelBytes(QSize size) {
    return qint64(size.width()) * size.height() * kBytesPerPixel;
}

// libjpeg keeps every 16-bit coefficient of a progressive picture, at full size whatever
// the scale it decodes at.
qint64 coefficientBytes(const PictureProbe& p) {
    int hMax = 1, vMax = 1;
    for (int c = 0; c < p.components; ++c) {
        hMax = std::max<int>(hMax, p.hSampling[c]);
        vMax = std::max<int>(vMax, p.vSampling[c]);
    }
    qint64 bytes = 0;
    for (int c = 0; c < p.components; ++c) {
        const qint64 blocksAcross = (qint64(p.storedSize.width()) * p.hSampling[c] / hMax + 7) / 8;
        const qint64 blocksDown = (qint64(p.storedSize.height()) * p.vSampling[c] / vMax + 7) / 8;
        bytes += blocksAcross * blocksDown * 64 * 2;
    }
    return bytes;
}

} // namespace

qint64 estimateRenderBytes(const QString& path, const RenderSettings& settings) {
    const PictureProbe probe = probePicture(path);
    if (!probe.ok)
        return 0;
    const std::optional<FitLayout> layout = fitLayout(probe.size, settings);
    if (!layout)
        return 0; // refused before anything is decoded
    const QSize target = layout->picture;
    // Once the decoded picture is let go: the fitted picture and the canvas it is put on.
    const qint64 onCanvas = layout->hasCanvas() ? pixelBytes(target) + pixelBytes(layout->canvas) : 0;
    if (probe.format == PictureFormat::Jpeg) {
        // The decoded picture and the resampler's pass over it.
        const qint64 decoded = 2 * pixelBytes(decodedSize(probe, target));
        return std::max(onCanvas, decoded + (probe.progressive ? coefficientBytes(probe) : 0));
    }
    // Decoded whole; a transparent picture is flattened onto white (or premultiplied, when
    // its transparency is kept) into a second copy.
    return std::max(onCanvas, pixelBytes(probe.storedSize) * (probe.alpha ? 2 : 1));
}

} // namespace mevo
