// libFuzzer target over the engine's own decoders: one input is a picture file, decoded and
// fitted as LoadAndFit does (the decode with its size hint, box reduction or flattening,
// the Lanczos-3 resample). The target width comes from the input's last byte, so one
// input is fitted one way every time.
//
// Besides the sanitizers, it stops on broken promises: an error and a picture (or
// neither), a picture larger than its source size or of another format, a fitted picture
// of the wrong size, the fast PNG path giving other pixels than libpng, the vector and
// plain resampling passes disagreeing.

#include "engine/decoders_p.h"
#include "engine/loadfit.h"
#include "engine/picture_decoder.h"
#include "engine/resample.h"
#include "engine/resample_p.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "engine_fuzzer: %s\n", what);
        std::abort();
    }
}

bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

void checkFastPng(const QByteArray& bytes) {
    mevo::DecodedPicture fast;
    if (!mevo::detail::decodePngFast(bytes, fast))
        return;
    const mevo::DecodedPicture reference = mevo::detail::decodePngLibpng(bytes);
    check(reference.error == mevo::LoadError::None, "fast PNG path took a file libpng refuses");
    check(fast.sourceSize == reference.sourceSize && samePixels(fast.image, reference.image),
          "fast PNG path differs from libpng");
    mevo::DecodedPicture portable;
    check(mevo::detail::decodePngFast(bytes, portable, false) && samePixels(portable.image, fast.image),
          "portable PNG unfiltering differs from the vector one");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const qint64 width = size ? 1 + data[size - 1] % 97 : 1; // 1 ... 97 pixels

    std::optional<QSize> target;
    const mevo::DecodedPicture decoded = mevo::decodePicture(bytes, [&](QSize source) {
        target = mevo::fitSize(source, width, 0, true);
        return target.value_or(QSize());
    });
    check((decoded.error == mevo::LoadError::None) != decoded.image.isNull(), "error and picture disagree");
    if (mevo::sniffPictureFormat(bytes) == mevo::PictureFormat::Png)
        checkFastPng(bytes);
    if (decoded.error != mevo::LoadError::None)
        return 0;
    const QImage& image = decoded.image;
    check(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32, "format");
    check(image.width() <= decoded.sourceSize.width() && image.height() <= decoded.sourceSize.height(),
          "picture larger than its source size");

    target = mevo::fitSize(decoded.sourceSize, width, 0, true);
    // LoadAndFit refuses a target above the memory limit; larger fits than 4 megapixels are
    // left out for speed (a one-pixel-wide picture fitted to 97 pixels can be that tall).
    if (!target || !mevo::pictureFitsMemoryLimit(target->width(), target->height()) ||
        qint64(target->width()) * target->height() > (qint64(1) << 22))
        return 0;
    const int factor = mevo::boxFactor(image.size(), *target);
    const QImage opaque = factor > 1 ? mevo::boxReduceOnWhite(image, factor) : mevo::flattenOnWhite(image);
    check(!opaque.isNull() && opaque.format() == QImage::Format_RGB32, "reduction or flattening failed");
    const QSizeF extent(double(image.width()) / factor, double(image.height()) / factor);
    const QImage fitted = mevo::detail::resampleLanczos3(opaque, *target, extent, false);
    check(fitted.size() == *target, "fitted picture of the wrong size");
    if (__builtin_cpu_supports("avx2"))
        check(samePixels(fitted, mevo::detail::resampleLanczos3(opaque, *target, extent, true)),
              "vector and plain resampling differ");
    return 0;
}
