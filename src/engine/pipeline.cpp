#include "engine/pipeline.h"

#include "engine/cimage.h"
#include "engine/colors.h"
#include "engine/loadfit.h"
#include "engine/marks.h"
#include "engine/rotate.h"
#include "engine/sharpen.h"

#include <limits>
#include <new>
#include <optional>

namespace mevo {

namespace {

RenderResult failed(const QString& path, LoadError error) {
    RenderResult result;
    result.statusText = loadErrorStatusText(error);
    result.errorLines << loadErrorLogLine(path, error);
    return result;
}

// The box blur of a picture with transparency: on premultiplied pixels, alpha included, so
// that transparent neighbours lend no colour.
bool blurKeepingAlpha(QImage& surface, int radius) {
    QImage premultiplied = surface.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Cimage buffer;
    if (premultiplied.isNull() || !buffer.LoadFromSurface(premultiplied) || !buffer.FastBlur(radius) ||
        !buffer.OutPut(premultiplied))
        return false;
    surface = premultiplied.convertToFormat(QImage::Format_ARGB32);
    return !surface.isNull();
}

RenderResult render(const QString& path, const DecodedPicture* source, const RenderSettings& s) {
    LoadResult loaded = source ? fitSource(*source, s) : LoadAndFit(path, s);
    if (loaded.error != LoadError::None)
        return failed(path, loaded.error);
    QImage surface = std::move(loaded.image);
    // Set only for a transparent source whose transparency the settings keep.
    const bool alpha = surface.hasAlphaChannel();

    // Sharpening restores the crispness a reduction takes away; an enlarged or unscaled
    // picture has none to restore.
    if (s.sharpen != Sharpen::Off && fitReduces(loaded.sourceSize, surface.size()) &&
        !sharpenSurface(surface, s.sharpen))
        return failed(path, LoadError::OutOfMemory);

    // The amount is a 16-bit number for the colour stage; one outside that range skips it.
    if (s.ColorMode > 1 && s.AdjustAmount >= std::numeric_limits<std::int16_t>::min() &&
        s.AdjustAmount <= std::numeric_limits<std::int16_t>::max())
        AdjustColors(surface, s.ColorMode, std::int16_t(s.AdjustAmount));

    if (s.BlurAmount != 0) {
        if (alpha) {
            if (!blurKeepingAlpha(surface, s.BlurAmount))
                return failed(path, LoadError::OutOfMemory);
        } else {
            Cimage buffer;
            if (!buffer.LoadFromSurface(surface) || !buffer.FastBlur(s.BlurAmount) || !buffer.OutPut(surface))
                return failed(path, LoadError::OutOfMemory);
        }
    }

    if (s.RotateMode > 1 && !RotateSurface(surface, s.RotateMode))
        return failed(path, LoadError::OutOfMemory);

    // The canvas comes after the effects, so that its colour stays the one chosen.
    if (const std::optional<FitLayout> layout = fitLayout(loaded.sourceSize, s);
        layout && layout->hasCanvas()) {
        surface = placeOnCanvas(surface, *layout, s.canvasColor);
        if (surface.isNull())
            return failed(path, LoadError::OutOfMemory);
    }

    RenderResult result;
    if (profileDropped(loaded.profile))
        result.errorLines << profileNoteLine(path, loaded.profile);
    result.convertedToSrgb = loaded.profile == ProfileOutcome::Converted;
    result.errorLines += DrawMarks(surface, s);
    result.image = std::move(surface);
    result.ok = true;
    return result;
}

} // namespace

RenderResult renderPicture(const QString& path, const RenderSettings& settings) {
    try {
        return render(path, nullptr, settings);
    } catch (const std::bad_alloc&) {
        return failed(path, LoadError::OutOfMemory);
    }
}

RenderResult renderPicture(const QString& path, const DecodedPicture& source,
                           const RenderSettings& settings) {
    try {
        return render(path, &source, settings);
    } catch (const std::bad_alloc&) {
        return failed(path, LoadError::OutOfMemory);
    }
}

} // namespace mevo
