#include "engine/pipeline.h"

#include "engine/cimage.h"
#include "engine/colors.h"
#include "engine/loadfit.h"
#include "engine/marks.h"
#include "engine/rotate.h"

#include <limits>
#include <new>

namespace mevo {

namespace {

RenderResult failed(const QString& path, LoadError error) {
    RenderResult result;
    result.statusText = loadErrorStatusText(error);
    result.errorLines << loadErrorLogLine(path, error);
    return result;
}

RenderResult render(const QString& path, const RenderSettings& s) {
    LoadResult loaded = LoadAndFit(path, s);
    if (loaded.error != LoadError::None)
        return failed(path, loaded.error);
    QImage surface = std::move(loaded.image);

    // The amount is a 16-bit number for the colour stage; one outside that range skips it.
    if (s.ColorMode > 1 && s.AdjustAmount >= std::numeric_limits<std::int16_t>::min() &&
        s.AdjustAmount <= std::numeric_limits<std::int16_t>::max())
        AdjustColors(surface, s.ColorMode, std::int16_t(s.AdjustAmount));

    if (s.BlurAmount != 0) {
        Cimage buffer;
        if (!buffer.LoadFromSurface(surface) || !buffer.FastBlur(s.BlurAmount) || !buffer.OutPut(surface))
            return failed(path, LoadError::OutOfMemory);
    }

    if (s.RotateMode > 1 && !RotateSurface(surface, s.RotateMode))
        return failed(path, LoadError::OutOfMemory);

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
        return render(path, settings);
    } catch (const std::bad_alloc&) {
        return failed(path, LoadError::OutOfMemory);
    }
}

} // namespace mevo
