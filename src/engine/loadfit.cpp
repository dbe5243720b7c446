/*
 * Fits a decoded picture to the render settings. fitLayout works out the target size, and for
 * FitMode::Canvas it also works out the canvas and the corner where the picture goes. loadSource
 * decodes the file and gives the decoder that target through a callback. fitSource then checks the
 * target against the memory limit and resamples. An opaque result is flattened onto white, either
 * first or while being box-reduced, and then run through the Lanczos-3 filter. A transparent
 * source whose transparency is kept goes through fitKeepingAlpha instead. placeOnCanvas and
 * flattenOnWhite finish pictures later, and each blends with rounded integer arithmetic.
 */
#include "engine/loadfit.h"

#include "core/rounding.h"
#include "engine/picture_decoder.h"
#include "engine/resample.h"
#include "engine/rotate.h"

#include <QRect>

#include <algorithm>
#include <limits>

namespace mevo {

// An empty source gives no size whatever the settings, even with resizing off.
std::optional<QSize> fitSize(QSize source, qint64 width, qint64 height, bool chkResize) {
    if (source.isEmpty())
        return std::nullopt;
    // With resizing off the numbers are not checked at all, so even a negative width gives the
    // source size back.
    if (!chkResize)
        return source;
    // The width wins, so the height text only matters when the width is 0.
    if (width < 0 || (width == 0 && height <= 0))
        return std::nullopt;
    // Example: a 4000x3000 source with width 800 gives h = 800*3000/4000 = 600. With width 0 and
    // height 500, w = 500*4000/3000 = 666.67, which rounds to 667.
    double w, h;
    if (width != 0) {
        w = double(width);
        h = roundHalfEven(double(width) * source.height() / source.width());
    } else {
        h = double(height);
        w = roundHalfEven(double(height) * source.width() / source.height());
    }
    // The sides are checked in double before the int conversions below, because a larger value
    // would not fit an int.
    constexpr double kMaxSide = std::numeric_limits<int>::max();
    if (w > kMaxSide || h > kMaxSide)
        return std::nullopt;
    // A very flat source can round a side to 0. For example, 10000x1 at width 100 gives h = 0.01,
    // which becomes 0 and is then raised to 1.
    return QSize(std::max(1, int(w)), std::max(1, int(h)));
}

namespace {

// Only these two rotations swap width and height; any other RotateMode keeps the box as given.
bool quarterTurn(int rotateMode) {
    return rotateMode == RotateClockwise || rotateMode == RotateCounterClockwise;
}

// The picture's size for FitMode::Width and Long, and for Inside and Canvas with the box in
// the source's orientation.
std::optional<QSize> fittedPicture(QSize source, const RenderSettings& s) {
    // The caller has already checked that s.size holds a value.
    const qint64 width = s.size->width, height = s.size->height;
    const qint64 sw = source.width(), sh = source.height();
    switch (s.fit) {
    case FitMode::Width:
        // neverEnlarge applies only when the size asked for is valid. With a width, the source
        // width is compared; with width 0, the source height is compared against a positive
        // height. Invalid numbers fall through to fitSize, which refuses them.
        if (s.neverEnlarge && width >= 0 && (width != 0 ? sw <= width : height > 0 && sh <= height))
            return source;
        return fitSize(source, width, height, true);
    case FitMode::Long: {
        // Example: a 3000x4000 source with side 1000 is taller than wide, so the height becomes
        // 1000 and the width follows as 750.
        const qint64 side = width != 0 ? width : height;
        if (width < 0 || side <= 0)
            return std::nullopt;
        if (s.neverEnlarge && std::max(sw, sh) <= side)
            return source;
        // On a square source (sw == sh) the side goes to the width.
        return sw >= sh ? fitSize(source, side, 0, true) : fitSize(source, 0, side, true);
    }
    case FitMode::Inside:
    case FitMode::Canvas: {
        if (width < 0 || height < 0 || (width == 0 && height == 0))
            return std::nullopt;
        // Fitting a 4000x3000 source into 600x800 with a quarter turn makes the box 800x600. The
        // result is 800x600 here, and it becomes 600x800 once turned.
        const bool turned = quarterTurn(s.RotateMode);
        const qint64 boxW = turned ? height : width, boxH = turned ? width : height;
        // A side of 0 puts no limit on that direction, so only the other side is compared.
        if (s.neverEnlarge && (boxW == 0 || sw <= boxW) && (boxH == 0 || sh <= boxH))
            return source;
        // The width limits when boxW / sw <= boxH / sh; both products stay below 2^62.
        if (boxH == 0 || (boxW != 0 && boxW * sh <= boxH * sw))
            return fitSize(source, boxW, 0, true);
        // Example: a 3000x4000 source in an 800x800 box gives 800*4000 > 800*3000, so the height
        // limits and the result is 600x800.
        return fitSize(source, 0, boxH, true);
    }
    }
    // Reached only for a fit value outside the four enumerators.
    return std::nullopt;
}

} // namespace

// Every failure gives no value. fitSource reports that as InvalidSize.
std::optional<FitLayout> fitLayout(QSize source, const RenderSettings& settings) {
    if (source.isEmpty())
        return std::nullopt;
    // With resizing off the canvas stays empty, so hasCanvas() is false and no size is read.
    if (!settings.resize)
        return FitLayout{source, {}, {}};
    // Resizing is on but no size was given: nothing can be fitted.
    if (!settings.size)
        return std::nullopt;
    const std::optional<QSize> picture = fittedPicture(source, settings);
    if (!picture)
        return std::nullopt;
    // Every mode except Canvas ends here with an empty canvas and place.
    FitLayout layout{*picture, {}, {}};
    if (settings.fit != FitMode::Canvas)
        return layout;
    // The canvas is laid out around the picture as it looks after rotation, while layout.picture
    // stays in the source's orientation.
    const QSize shown = quarterTurn(settings.RotateMode) ? picture->transposed() : *picture;
    const qint64 width = settings.size->width, height = settings.size->height;
    constexpr qint64 kMaxSide = std::numeric_limits<int>::max();
    // The picture's sides were range-checked by fitSize; the canvas sides come straight from the
    // settings, so they are checked here before the int conversion.
    if (width > kMaxSide || height > kMaxSide)
        return std::nullopt;
    // A side of 0 takes the picture's own side, so the picture fills that direction exactly and
    // its offset there is 0.
    layout.canvas =
        QSize(width != 0 ? int(width) : shown.width(), height != 0 ? int(height) : shown.height());
    // Example: a canvas 800 wide with a 667-wide picture gives (800 - 667) / 2 = 66.5, which
    // rounds half to even to 66.
    layout.place = QPoint(int(roundHalfEven((layout.canvas.width() - shown.width()) / 2.0)),
                          int(roundHalfEven((layout.canvas.height() - shown.height()) / 2.0)));
    return layout;
}

// Gives the same picture size as fitLayout, without the canvas.
std::optional<QSize> fitSize(QSize source, const RenderSettings& settings) {
    const std::optional<FitLayout> layout = fitLayout(source, settings);
    if (!layout)
        return std::nullopt;
    return layout->picture;
}

// Examples: 100x100 to 100x50 is true; 100x100 unchanged is false; 100x100 to 120x50 is false
// because one side grew.
bool fitReduces(QSize source, QSize fitted) {
    return fitted.width() <= source.width() && fitted.height() <= source.height() && fitted != source;
}

bool keepsTransparency(const RenderSettings& settings) {
    // The Canvas mode keeps alpha so that the picture can later be blended onto the canvas colour
    // rather than onto white.
    return settings.keepTransparency || (settings.resize && settings.fit == FitMode::Canvas);
}

// Each channel becomes (c*a + 255*(255-a) + 127) / 255, which is the straight colour over white
// divided with rounding.
QImage flattenOnWhite(const QImage& image) {
    // An opaque picture only changes format when it is not already RGB32, and its pixels are not
    // recomputed.
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    // The conversion to straight, not premultiplied, alpha makes qRed/qGreen/qBlue the colour
    // itself, as the blend formula needs.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_RGB32);
    // A failed conversion or allocation gives a null image; a null result is reported as
    // OutOfMemory by fitSource.
    if (src.isNull() || out.isNull())
        return {};
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            // Example: a channel of 200 at alpha 128 gives (25600 + 32385 + 127) / 255 = 227.
            // Alpha 0 gives 255 (white), and alpha 255 gives the channel unchanged.
            const unsigned a = qAlpha(in[x]), back = 255 * (255 - a);
            o[x] =
                qRgb(int((qRed(in[x]) * a + back + 127) / 255), int((qGreen(in[x]) * a + back + 127) / 255),
                     int((qBlue(in[x]) * a + back + 127) / 255));
        }
    }
    return out;
}

QImage placeOnCanvas(const QImage& picture, const FitLayout& layout, QRgb color) {
    // The canvas takes its size from layout.canvas and is always opaque RGB32.
    QImage canvas(layout.canvas, QImage::Format_RGB32);
    if (canvas.isNull() || picture.isNull())
        return {};
    // The alpha bits are forced to 0xFF, so the canvas is opaque whatever alpha the colour
    // carried.
    canvas.fill(color | 0xFF000000u);
    // The source's resolution is copied, so the canvas reports the same density as the picture.
    canvas.setDotsPerMeterX(picture.dotsPerMeterX());
    canvas.setDotsPerMeterY(picture.dotsPerMeterY());
    const QImage src = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32)
                                                 : picture.convertToFormat(QImage::Format_RGB32);
    if (src.isNull())
        return {};
    // The area is clipped to the canvas, so any part of the picture that falls outside the canvas
    // is skipped rather than written out of bounds.
    const QRect area = QRect(layout.place, src.size()).intersected(canvas.rect());
    const bool alpha = src.hasAlphaChannel();
    const unsigned backR = qRed(color), backG = qGreen(color), backB = qBlue(color);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Canvas row y maps to picture row y - place.y, and the first column drawn is offset by
        // area.left - place.x.
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y - layout.place.y())) +
                         (area.left() - layout.place.x());
        auto* out = reinterpret_cast<QRgb*>(canvas.scanLine(y)) + area.left();
        // Opaque rows are copied as they are, with no blending.
        if (!alpha) {
            std::copy(in, in + area.width(), out);
            continue;
        }
        for (int x = 0; x < area.width(); ++x) {
            // Same rounded blend as flattenOnWhite, but against the canvas colour's channels
            // instead of 255.
            const unsigned a = qAlpha(in[x]), rest = 255 - a;
            out[x] = qRgb(int((qRed(in[x]) * a + backR * rest + 127) / 255),
                          int((qGreen(in[x]) * a + backG * rest + 127) / 255),
                          int((qBlue(in[x]) * a + backB * rest + 127) / 255));
        }
    }
    return canvas;
}

// Example: 4000x3000 decoded for an 800x600 target gives min(4000/1600, 3000/1200) = min(2, 2) =
// 2. A 1000x1000 source for a 600x600 target gives 0, which is raised to 1.
int boxFactor(QSize decoded, QSize target) {
    if (decoded.isEmpty() || target.isEmpty())
        return 1;
    // The products are widened to qint64 so that doubling a large target side cannot overflow an
    // int.
    return std::max(1, int(std::min(decoded.width() / (2 * qint64(target.width())),
                                    decoded.height() / (2 * qint64(target.height())))));
}

namespace {

// The fitted picture of a transparent source whose transparency is kept: resampled with
// premultiplied pixels (each colour weighted by its alpha), given back as Format_ARGB32.
QImage fitKeepingAlpha(const QImage& decoded, QSize target) {
    // Premultiplied pixels let the filters average colours without transparent pixels adding
    // theirs.
    const QImage premultiplied = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull())
        return {};
    QImage fitted;
    // Example: a 4001-pixel width reduced by 2 passes an extent of 2000.5 to the resampler
    // alongside the reduced image.
    const int factor = boxFactor(premultiplied.size(), target);
    if (factor > 1) {
        const QImage reduced = boxReduce(premultiplied, factor);
        const QSizeF extent(double(premultiplied.width()) / factor, double(premultiplied.height()) / factor);
        fitted = reduced.isNull() ? QImage() : resampleLanczos3(reduced, target, extent);
    } else {
        fitted = resampleLanczos3(premultiplied, target);
    }
    if (fitted.isNull())
        return {};
    clampToAlpha(fitted);
    // The result is turned back to straight alpha, the format LoadResult promises for kept
    // transparency.
    return fitted.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

DecodedPicture loadSource(const QString& path, const RenderSettings& settings) {
    // Missing settings are refused before the file is read at all.
    if (settings.resize && !settings.size) {
        DecodedPicture refused;
        refused.error = LoadError::InvalidSize;
        return refused;
    }
    // The decoder gets the fitted size for the source's real size. An empty QSize stands for no
    // valid fit.
    return decodePictureFile(path, [&](QSize source) { return fitSize(source, settings).value_or(QSize()); });
}

LoadResult LoadAndFit(const QString& path, const RenderSettings& settings) {
    return fitSource(loadSource(path, settings), settings);
}

LoadResult fitSource(const DecodedPicture& decoded, const RenderSettings& settings) {
    LoadResult result;
    // This is checked again because fitSource may receive a decoding made elsewhere, for example
    // for another settings whose decodeScale agrees.
    if (settings.resize && !settings.size) {
        result.error = LoadError::InvalidSize;
        return result;
    }
    // A decoding error is passed on unchanged, and no size is worked out.
    if (decoded.error != LoadError::None) {
        result.error = decoded.error;
        return result;
    }
    std::optional<QSize> target;
    result.sourceSize = decoded.sourceSize;
    result.profile = decoded.profile;
    // The layout is based on the source's full size, not on the possibly reduced decoded image.
    const std::optional<FitLayout> layout = fitLayout(decoded.sourceSize, settings);
    if (!layout) {
        result.error = LoadError::InvalidSize;
        return result;
    }
    target = layout->picture;
    // Both the picture and the canvas must fit kMaxPictureBytes; the canvas is allocated only
    // later, by placeOnCanvas.
    if (!pictureFitsMemoryLimit(target->width(), target->height()) ||
        (layout->hasCanvas() && !pictureFitsMemoryLimit(layout->canvas.width(), layout->canvas.height()))) {
        result.error = LoadError::TooLarge;
        return result;
    }
    // Only a decoded image with an alpha channel takes this path. With opaque input the choice of
    // keepsTransparency changes nothing.
    if (decoded.image.hasAlphaChannel() && keepsTransparency(settings)) {
        result.image = fitKeepingAlpha(decoded.image, *target);
        if (result.image.isNull())
            result.error = LoadError::OutOfMemory;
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
        // A null reduction skips resampling, and a null image is reported as OutOfMemory below.
        result.image = reduced.isNull() ? QImage() : resampleLanczos3(reduced, *target, extent);
    } else {
        const QImage opaque = flattenOnWhite(decoded.image);
        result.image = opaque.isNull() ? QImage() : resampleLanczos3(opaque, *target);
    }
    // Any null step, whether conversion, reduction or resampling, ends here as OutOfMemory with no
    // image.
    if (result.image.isNull())
        result.error = LoadError::OutOfMemory;
    return result;
}

} // namespace mevo
