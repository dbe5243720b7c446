#pragma once

// ICC profiles of wide-gamut colour spaces, made with Little CMS, for pictures that carry one.

#include <QByteArray>
#include <lcms2.h>

namespace mevotest {

// Adobe RGB (1998)'s primaries, D65 white and gamma 563/256.
QByteArray adobeRgbProfile();
// Display P3 (as phones embed it): P3 primaries, D65 white, the sRGB curve.
QByteArray displayP3Profile();
// Little CMS's own sRGB profile (version 4).
QByteArray lcmsSrgbProfile();
// A profile's bytes with its description set; the profile is closed.
QByteArray savedProfile(cmsHPROFILE profile, const char* description);

} // namespace mevotest
