#pragma once

// Colour management with Little CMS 2: a picture with an embedded ICC profile is brought to
// sRGB as soon as it is decoded, so every later stage (and every output) works in sRGB.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

namespace mevo {

// What became of a picture's embedded colour profile.
enum class ProfileOutcome {
    None,       // the picture has none
    Srgb,       // an sRGB profile: the pixels are sRGB already and stay exactly as decoded
    Converted,  // the pixels were converted to sRGB
    Damaged,    // the profile could not be read; dropped, the pixels stay as decoded
    Unsuitable, // a profile for other pixels (a grey profile on colour, RGB on CMYK ...); dropped
};

// True when the profile was dropped: the picture goes on as if it had none.
inline bool profileDropped(ProfileOutcome outcome) {
    return outcome == ProfileOutcome::Damaged || outcome == ProfileOutcome::Unsuitable;
}

// "<path>在读取颜色配置文件时发生错误:...。" CR LF for a dropped profile; empty otherwise.
QString profileNoteLine(const QString& path, ProfileOutcome outcome);

// The pixels a conversion reads, 4 bytes each.
enum class ProfilePixels {
    Bgrx,         // Format_RGB32 / Format_ARGB32 bytes
    GreyBgrx,     // the same, from grey samples (B = G = R): a grey or an RGB profile applies
    Cmyk,         // C, M, Y, K with 0 = no ink
    CmykInverted, // C, M, Y, K as Adobe writes them, 255 = no ink
};

// A conversion from one embedded profile to sRGB. Prepared conversions are kept for the
// profiles seen last, so a batch of photos from one camera builds its transform once; a
// prepared conversion may be used on several threads at once.
class SrgbConversion {
public:
    // Reads the profile and prepares the conversion for pixels of that kind. An empty
    // profile gives None; a profile whose conversion leaves every colour within one level
    // gives Srgb.
    static SrgbConversion prepare(const QByteArray& icc, ProfilePixels pixels);

    ProfileOutcome outcome() const { return outcome_; }
    bool converts() const { return outcome_ == ProfileOutcome::Converted; }

    // Converts `count` pixels of the prepared kind at `in` to sRGB bytes B, G, R at `out`;
    // the fourth byte of each output pixel is left as it was. `in` may be `out`. Only when
    // converts().
    void convert(const uchar* in, uchar* out, qsizetype count) const;
    // Converts a Format_RGB32 or Format_ARGB32 picture in place (Bgrx and GreyBgrx); the
    // alpha channel is kept. False when the picture is of another format.
    bool convert(QImage& image) const;

private:
    struct Transform;
    ProfileOutcome outcome_ = ProfileOutcome::None;
    std::shared_ptr<const Transform> transform_;
};

// The profile an output whose pixels were converted is tagged with: sRGB IEC61966-2.1 as
// an ICC version 2 profile, the same bytes in every run.
const QByteArray& srgbProfile();

} // namespace mevo
