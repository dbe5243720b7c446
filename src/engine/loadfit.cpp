#include "engine/loadfit.h"

#include "core/rounding.h"
#include "engine/picture_decoder.h"
#include "engine/resample.h"

#include <algorithm>
#include <limits>

namespace mevo {

std::optional<QSize> fitSize(QSize source, qint64 width, qint64 height, bool chkResize) {
    if (source.isEmpty())
        return std::nullopt;
    if (!chkResize)
        return source;
    // The width wins, so the height text only matters when the width is 0.
    if (width < 0 || (width == 0 && height <= 0))
        return std::nullopt;
    double w, h;
    if (width != 0) {
        w = double(width);
        h = roundHalfEven(double(width) * source.height() / source.width());
    } else {
        h = double(height);
        w = roundHalfEven(double(height) * source.width() / source.height());
    }
    constexpr double kMaxSide = std::numeric_limits<int>::max();
    if (w > kMaxSide || h > kMaxSide)
        return std::nullopt;
    return QSize(std::max(1, int(w)), std::max(1, int(h)));
}

std::optional<QSize> fitSize(QSize source, const RenderSettings& settings) {
    if (!settings.resize)
        return fitSize(source, 0, 0, false);
    if (!settings.size)
        return std::nullopt;
    return fitSize(source, settings.size->width, settings.size->height, true);
}

QImage flattenOnWhite(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_RGB32);
    if (src.isNull() || out.isNull())
        return {};
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const unsigned a = qAlpha(in[x]), back = 255 * (255 - a);
            o[x] =
                qRgb(int((qRed(in[x]) * a + back + 127) / 255), int((qGreen(in[x]) * a + back + 127) / 255),
                     int((qBlue(in[x]) * a + back + 127) / 255));
        }
    }
    return out;
}

int boxFactor(QSize decoded, QSize target) {
    if (decoded.isEmpty() || target.isEmpty())
        return 1;
    return std::max(1, int(std::min(decoded.width() / (2 * qint64(target.width())),
                                    decoded.height() / (2 * qint64(target.height())))));
}

LoadResult LoadAndFit(const QString& path, const RenderSettings& settings) {
    LoadResult result;
    if (settings.resize && !settings.size) {
        result.error = LoadError::InvalidSize;
        return result;
    }
    std::optional<QSize> target;
    const DecodedPicture decoded = decodePictureFile(path, [&](QSize source) {
        target = fitSize(source, settings);
        return target.value_or(QSize());
    });
    if (decoded.error != LoadError::None) {
        result.error = decoded.error;
        return result;
    }
    result.profile = decoded.profile;
    target = fitSize(decoded.sourceSize, settings);
    if (!target) {
        result.error = LoadError::InvalidSize;
        return result;
    }
    if (!pictureFitsMemoryLimit(target->width(), target->height())) {
        result.error = LoadError::TooLarge;
        return result;
    }
    // Flattening before resampling equals resampling premultiplied pixels and then
    // flattening, and lets the resampler work on opaque pixels only.
    const int factor = boxFactor(decoded.image.size(), *target);
    if (factor > 1) {
        // As a JPEG is decoded smaller, a picture decoded at full size is first averaged
        // down by the largest whole factor that still leaves twice the target both ways.
        const QImage reduced = boxReduceOnWhite(decoded.image, factor);
        const QSizeF extent(double(decoded.image.width()) / factor, double(decoded.image.height()) / factor);
        result.image = reduced.isNull() ? QImage() : resampleLanczos3(reduced, *target, extent);
    } else {
        const QImage opaque = flattenOnWhite(decoded.image);
        result.image = opaque.isNull() ? QImage() : resampleLanczos3(opaque, *target);
    }
    if (result.image.isNull())
        result.error = LoadError::OutOfMemory;
    return result;
}

} // namespace mevo
