#include "engine/color_profile.h"

#include "core/printable.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace mevo {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// Grey samples in the first byte of a B, G, R, x pixel; the other three bytes are skipped.
constexpr cmsUInt32Number kGreyOfBgrx = COLORSPACE_SH(PT_GRAY) | EXTRA_SH(3) | CHANNELS_SH(1) | BYTES_SH(1);

// Prepared conversions kept for the profiles seen last.
constexpr size_t kKeptConversions = 16;

// A profile within this many levels of sRGB for every test colour is taken for sRGB.
constexpr int kSrgbTolerance = 1;

// The date written into the output profile's header, so that its bytes never change.
constexpr std::array<cmsUInt16Number, 6> kProfileDate = {2024, 1, 1, 0, 0, 0};

void silentErrors(cmsContext, cmsUInt32Number, const char*) {}

// One context for the whole engine: a damaged profile must not print to the terminal.
cmsContext context() {
    static const cmsContext ctx = [] {
        cmsContext c = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(c, silentErrors);
        return c;
    }();
    return ctx;
}

struct ProfileCloser {
    void operator()(void* p) const {
        if (p)
            cmsCloseProfile(p);
    }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

ProfileHandle srgbHandle() {
    return ProfileHandle(cmsCreate_sRGBProfileTHR(context()));
}

cmsUInt32Number inputFormat(cmsColorSpaceSignature space, ProfilePixels pixels) {
    switch (pixels) {
    case ProfilePixels::Bgrx:
        return space == cmsSigRgbData ? TYPE_BGRA_8 : 0;
    case ProfilePixels::GreyBgrx:
        if (space == cmsSigRgbData)
            return TYPE_BGRA_8;
        return space == cmsSigGrayData ? kGreyOfBgrx : 0;
    case ProfilePixels::Cmyk:
        return space == cmsSigCmykData ? TYPE_CMYK_8 : 0;
    case ProfilePixels::CmykInverted:
        return space == cmsSigCmykData ? TYPE_CMYK_8_REV : 0;
    }
    return 0;
}

// RGB profiles take Little CMS's 8-bit shortcuts (exact for matrix-shaper profiles, a fine
// table otherwise). A CMYK profile is a table of its own that an 8-bit table of it would
// resample once more, several levels off at the edge of the gamut: its pipeline is
// evaluated as it is. CMYK pictures are rare and decoded at the reduced size already.
cmsUInt32Number transformFlags(ProfilePixels pixels) {
    const bool cmyk = pixels == ProfilePixels::Cmyk || pixels == ProfilePixels::CmykInverted;
    return cmsFLAGS_NOCACHE | (cmyk ? cmsFLAGS_NOOPTIMIZE : cmsFLAGS_HIGHRESPRECALC);
}

// True when the transform leaves every test colour within kSrgbTolerance: a grid of
// 18 levels a channel (grey: every level), given as B, G, R, x.
bool leavesColoursAlone(cmsHTRANSFORM transform, ProfilePixels pixels) {
    std::vector<uchar> in;
    if (pixels == ProfilePixels::GreyBgrx) {
        for (int v = 0; v < 256; ++v)
            in.insert(in.end(), {uchar(v), uchar(v), uchar(v), 255});
    } else {
        for (int r = 0; r <= 255; r += 15)
            for (int g = 0; g <= 255; g += 15)
                for (int b = 0; b <= 255; b += 15)
                    in.insert(in.end(), {uchar(b), uchar(g), uchar(r), 255});
    }
    std::vector<uchar> out(in.size(), 0);
    cmsDoTransform(transform, in.data(), out.data(), cmsUInt32Number(in.size() / 4));
    for (size_t i = 0; i < in.size(); ++i)
        if (i % 4 != 3 && std::abs(int(in[i]) - int(out[i])) > kSrgbTolerance)
            return false;
    return true;
}

} // namespace

struct SrgbConversion::Transform {
    cmsHTRANSFORM handle = nullptr;
    // Grey profiles: the sRGB colour of each of the 256 grey levels, B, G, R. Little CMS's
    // 8-bit shortcut interpolates a coarse table, which is many levels off next to black
    // where curves are steep; 256 exact entries cost nothing.
    bool greyTable = false;
    std::array<std::array<uchar, 3>, 256> grey{};

    explicit Transform(cmsHTRANSFORM h) : handle(h) {}
    ~Transform() {
        if (handle)
            cmsDeleteTransform(handle);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
};

QString profileNoteLine(const QString& path, ProfileOutcome outcome) {
    QString why;
    if (outcome == ProfileOutcome::Damaged)
        why = QStringLiteral("嵌入的颜色配置文件已损坏");
    else if (outcome == ProfileOutcome::Unsuitable)
        why = QStringLiteral("嵌入的颜色配置文件与图片的颜色模式不符");
    else
        return {};
    return printableName(path) + QStringLiteral("在读取颜色配置文件时发生错误:") + why +
           QStringLiteral(",已忽略该配置文件。\r\n");
}

SrgbConversion SrgbConversion::prepare(const QByteArray& icc, ProfilePixels pixels) {
    SrgbConversion result;
    if (icc.isEmpty())
        return result;

    struct Kept {
        QByteArray icc;
        ProfilePixels pixels;
        SrgbConversion conversion;
    };
    static std::mutex mutex;
    static std::deque<Kept> kept;
    const std::lock_guard lock(mutex);
    for (const Kept& k : kept)
        if (k.pixels == pixels && k.icc == icc)
            return k.conversion;

    result.outcome_ = ProfileOutcome::Damaged;
    const ProfileHandle profile(
        cmsOpenProfileFromMemTHR(context(), icc.constData(), cmsUInt32Number(icc.size())));
    const ProfileHandle srgb = srgbHandle();
    if (profile && srgb) {
        const cmsProfileClassSignature cls = cmsGetDeviceClass(profile.get());
        const cmsUInt32Number format = inputFormat(cmsGetColorSpace(profile.get()), pixels);
        if (format == 0 || cls == cmsSigLinkClass || cls == cmsSigAbstractClass ||
            cls == cmsSigNamedColorClass) {
            result.outcome_ = ProfileOutcome::Unsuitable;
        } else if (format == kGreyOfBgrx) {
            // Every grey level through the unoptimised 16-bit transform, rounded once.
            if (cmsHTRANSFORM t =
                    cmsCreateTransformTHR(context(), profile.get(), TYPE_GRAY_16, srgb.get(), TYPE_RGB_16,
                                          INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE)) {
                auto table = std::make_shared<Transform>(nullptr);
                std::array<cmsUInt16Number, 256> levels{};
                std::array<cmsUInt16Number, 256 * 3> colours{};
                for (size_t v = 0; v < levels.size(); ++v)
                    levels[v] = cmsUInt16Number(v * 257);
                cmsDoTransform(t, levels.data(), colours.data(), cmsUInt32Number(levels.size()));
                cmsDeleteTransform(t);
                bool identity = true;
                for (size_t v = 0; v < levels.size(); ++v) {
                    for (size_t c = 0; c < 3; ++c) {
                        const auto level = uchar((colours[v * 3 + c] + 128) / 257);
                        table->grey[v][2 - c] = level;
                        identity = identity && std::abs(int(level) - int(v)) <= kSrgbTolerance;
                    }
                }
                table->greyTable = true;
                result.outcome_ = identity ? ProfileOutcome::Srgb : ProfileOutcome::Converted;
                if (!identity)
                    result.transform_ = std::move(table);
            }
        } else if (cmsHTRANSFORM t =
                       cmsCreateTransformTHR(context(), profile.get(), format, srgb.get(), TYPE_BGRA_8,
                                             INTENT_PERCEPTUAL, transformFlags(pixels))) {
            // The transform holds what it needs of both profiles.
            result.transform_ = std::make_shared<const Transform>(t);
            const bool rgbPixels = pixels == ProfilePixels::Bgrx || pixels == ProfilePixels::GreyBgrx;
            result.outcome_ =
                rgbPixels && leavesColoursAlone(t, pixels) ? ProfileOutcome::Srgb : ProfileOutcome::Converted;
            if (result.outcome_ != ProfileOutcome::Converted)
                result.transform_.reset();
        }
    }
    if (kept.size() == kKeptConversions)
        kept.pop_front();
    // A deep copy: the caller's bytes may be borrowed (QByteArray::fromRawData).
    kept.push_back({QByteArray(icc.constData(), icc.size()), pixels, result});
    return result;
}

void SrgbConversion::convert(const uchar* in, uchar* out, qsizetype count) const {
    if (!transform_)
        return;
    if (transform_->greyTable) {
        for (qsizetype i = 0; i < count; ++i, in += 4, out += 4) {
            const auto& colour = transform_->grey[in[0]];
            out[0] = colour[0], out[1] = colour[1], out[2] = colour[2];
        }
        return;
    }
    while (count > 0) {
        const auto n = cmsUInt32Number(std::min<qsizetype>(count, 1 << 20));
        cmsDoTransform(transform_->handle, in, out, n);
        in += qsizetype(n) * 4, out += qsizetype(n) * 4, count -= n;
    }
}

bool SrgbConversion::convert(QImage& image) const {
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        return false;
    if (!transform_ || image.isNull())
        return true;
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        convert(row, row, image.width());
    }
    return true;
}

const QByteArray& srgbProfile() {
    static const QByteArray bytes = [] {
        const cmsContext ctx = context();
        // The sRGB curve as a table of 1024 points (a version 2 profile has no parametric
        // curves), the primaries and white point of IEC 61966-2-1.
        const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        cmsToneCurve* exact = cmsBuildParametricToneCurve(ctx, 4, params);
        std::array<cmsUInt16Number, 1024> table{};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = cmsUInt16Number(std::lround(
                std::clamp(cmsEvalToneCurveFloat(exact, cmsFloat32Number(double(i) / 1023.0)), 0.0f, 1.0f) *
                65535.0));
        cmsFreeToneCurve(exact);
        cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(ctx, cmsUInt32Number(table.size()), table.data());
        const cmsCIExyY white = {0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
        cmsToneCurve* curves[3] = {curve, curve, curve};
        const ProfileHandle profile(cmsCreateRGBProfileTHR(ctx, &white, &primaries, curves));
        cmsFreeToneCurve(curve);
        QByteArray out;
        if (!profile)
            return out;
        cmsSetProfileVersion(profile.get(), 2.1);
        cmsSetHeaderRenderingIntent(profile.get(), INTENT_PERCEPTUAL);
        for (const auto& [tag, text] : {std::pair{cmsSigProfileDescriptionTag, "sRGB IEC61966-2.1"},
                                        std::pair{cmsSigCopyrightTag, "No copyright, use freely"}}) {
            cmsMLU* mlu = cmsMLUalloc(ctx, 1);
            cmsMLUsetASCII(mlu, "en", "US", text);
            cmsWriteTag(profile.get(), tag, mlu);
            cmsMLUfree(mlu);
        }
        cmsUInt32Number size = 0;
        if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size < 128)
            return out;
        out.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile.get(), out.data(), &size))
            return QByteArray();
        // The header's creation date (bytes 24..35, big-endian 16-bit fields) is the time of
        // the call; a fixed one keeps the outputs of two runs identical.
        for (size_t i = 0; i < kProfileDate.size(); ++i) {
            out[qsizetype(24 + 2 * i)] = char(kProfileDate[i] >> 8);
            out[qsizetype(25 + 2 * i)] = char(kProfileDate[i] & 0xFF);
        }
        return out;
    }();
    return bytes;
}

} // namespace mevo
