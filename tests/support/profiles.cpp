/*
 * Makes ICC profile bytes with Little CMS. Each RGB profile is built from the D65 white point,
 * three primaries and one tone curve that all three channels share. savedProfile then sets the
 * description, serialises the profile and closes it.
 */
#include "support/profiles.h"

#include <lcms2.h>

namespace mevotest {

namespace {

const cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};

QByteArray rgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve, const char* description) {
    // The same curve serves red, green and blue, and it is freed as soon as the profile has been
    // built.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&kD65, &primaries, curves);
    cmsFreeToneCurve(curve);
    return savedProfile(p, description);
}

} // namespace

QByteArray adobeRgbProfile() {
    return rgbProfile({{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                      cmsBuildGamma(nullptr, 563.0 / 256.0), "Adobe RGB (1998) compatible");
}

QByteArray displayP3Profile() {
    // Parametric type 4 takes gamma, a, b, c and d: it uses a power segment above d = 0.04045 and
    // a linear slope of 1/12.92 below it.
    const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return rgbProfile({{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}},
                      cmsBuildParametricToneCurve(nullptr, 4, srgbCurve), "Display P3");
}

QByteArray lcmsSrgbProfile() {
    return savedProfile(cmsCreate_sRGBProfile(), "sRGB built-in");
}

QByteArray savedProfile(cmsHPROFILE profile, const char* description) {
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    cmsUInt32Number size = 0;
    // The first call, with a null buffer, only reports the size, so the buffer can be allocated
    // before the second call fills it.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

} // namespace mevotest
