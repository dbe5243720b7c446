// Embedded colour profiles: pictures in Adobe RGB, Display P3, a linear grey and a CMYK
// press profile come out as ImageMagick's -profile conversion to sRGB gives them; sRGB
// profiles leave the pixels exactly as they are; damaged and unsuitable profiles are
// dropped with a line. The input files are written by Pillow, the profiles made here with
// Little CMS.

#include "engine/color_profile.h"
#include "engine/decoders_p.h"
#include "engine/encoders.h"
#include "engine/picture_decoder.h"
#include "engine/pipeline.h"

#include "batch/qstring_print.h"
#include "engine_test_util.h"
#include "outside_tools.h"
#include "support/pictures.h"
#include "support/profiles.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

using namespace mevo;

QByteArray adobeRgb() {
    return mevotest::adobeRgbProfile();
}

QByteArray displayP3() {
    return mevotest::displayP3Profile();
}

QByteArray linearGrey() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    return mevotest::savedProfile(p, "Linear grey");
}

// A CMYK output profile whose A2B0 table takes the naive ink model through sRGB: enough for
// a CLUT-based conversion that is nothing like the decoder's own inverted-CMYK rule.
int sampleCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    // Inks that do not reach full strength, black a little warm; no ink is the paper's white.
    const double rgb[3] = {(1 - c) * (1 - 0.9 * k), (1 - 0.93 * m) * (1 - 0.92 * k),
                           (1 - 0.88 * y) * (1 - 0.94 * k)};
    cmsCIELab lab;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

QByteArray cmykPress() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampleCmyk, toLab, 0);
    // A version 4 A2B table is curves, CLUT, curves: identities around the table.
    cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(pipe, cmsAT_END, clut);
    cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(p, cmsSigAToB0Tag, pipe);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(pipe);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return mevotest::savedProfile(p, "Test press CMYK");
}

QByteArray lcmsSrgb() {
    return mevotest::lcmsSrgbProfile();
}

// Every hue at full and half saturation, bright to dark, and a grey ramp along the bottom.
QImage colourful(int width = 96, int height = 72) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (y >= height - 8) {
                const int v = x * 255 / (width - 1);
                img.setPixel(x, y, qRgb(v, v, v));
                continue;
            }
            const int band = y * 2 / (height - 8);
            img.setPixelColor(x, y,
                              QColor::fromHsv(x * 359 / (width - 1), band == 0 ? 255 : 128,
                                              255 - (y % ((height - 8) / 2)) * 4));
        }
    return img;
}

// Saves `source` (a lossless PNG) as `out` in Pillow mode `mode` with the profile embedded.
const char* const kPillowWriter = R"(
import sys
from PIL import Image
src, icc, mode, out = sys.argv[1:5]
im = Image.open(src).convert(mode)
profile = open(icc, 'rb').read()
if out.endswith('.jpg'):
    im.save(out, quality=95, subsampling=0, icc_profile=profile)
else:
    im.save(out, icc_profile=profile)
)";

class ColourTest : public ::testing::Test {
protected:
    mevotest::TempDir dir;
    QString srgbIcc;

    void SetUp() override {
        if (enginetest::tool(QStringLiteral("convert")).isEmpty())
            GTEST_SKIP() << "no ImageMagick (apt-get install imagemagick)";
        srgbIcc = dir.write(QStringLiteral("srgb.icc"), lcmsSrgb());
    }

    // The picture written by Pillow in `mode` with the profile, as `name`.
    QString tagged(const QString& name, const QByteArray& icc, const char* mode,
                   const QImage& picture = colourful()) {
        const QString png = dir.file(name + QStringLiteral(".source.png"));
        EXPECT_TRUE(picture.save(png));
        const QString iccPath = dir.write(name + QStringLiteral(".icc"), icc);
        const QString out = dir.file(name);
        const enginetest::ToolRun r =
            enginetest::runPython(kPillowWriter, {png, iccPath, QString::fromLatin1(mode), out});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return out;
    }
};

TEST_F(ColourTest, EmbeddedProfilesAreConvertedAsImageMagickConvertsThem) {
    const struct {
        const char* name;
        QByteArray icc;
        const char* mode;
    } cases[] = {
        {"adobe.jpg", adobeRgb(), "RGB"},        {"adobe.png", adobeRgb(), "RGB"},
        {"p3.jpg", displayP3(), "RGB"},          {"p3.png", displayP3(), "RGB"},
        {"linear-grey.jpg", linearGrey(), "L"},  {"linear-grey.png", linearGrey(), "L"},
        {"press-cmyk.jpg", cmykPress(), "CMYK"}, // Adobe's inverted CMYK, as Pillow writes it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tagged(QString::fromLatin1(c.name), c.icc, c.mode);
        const DecodedPicture ours = decodePictureFile(path);
        ASSERT_EQ(ours.error, LoadError::None);
        EXPECT_EQ(ours.profile, ProfileOutcome::Converted);
        const QImage reference =
            enginetest::imageMagickToSrgb(path, srgbIcc, dir.file(QStringLiteral("ref.ppm")));
        ASSERT_EQ(reference.size(), ours.image.size());
        EXPECT_LE(mevotest::maxChannelDifference(ours.image, reference), 2);

        // The conversion did something: the same pixels read as sRGB are far off.
        const QImage asSrgb = enginetest::imageMagickToSrgb(path, path + QStringLiteral(".icc"),
                                                            dir.file(QStringLiteral("plain.ppm")));
        EXPECT_GT(mevotest::maxChannelDifference(asSrgb, reference), 12);
    }
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray length(4, '\0'), crc(4, '\0');
    const QByteArray body = QByteArray(type, 4) + data;
    qToBigEndian(quint32(data.size()), length.data());
    qToBigEndian(crc32(body), crc.data());
    return length + body + crc;
}

QByteArray iccpChunk(const QByteArray& profile) {
    return pngChunk("iCCP", QByteArray("ICC\0\0", 5) + qCompress(profile).mid(4)); // zlib without Qt's length
}

// The PNG with `chunk` put right after IHDR.
QByteArray withChunkAfterHeader(const QByteArray& png, const QByteArray& chunk) {
    return png.left(33) + chunk + png.mid(33);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 16-bit samples with a profile and no gAMA are read as stored and go through the profile's
// own curve, as ImageMagick reads them; a gAMA chunk beside a profile in use is not applied
// on top of it (the profile takes precedence).
TEST_F(ColourTest, SixteenBitAndGammaTaggedPngsFollowTheirProfile) {
    const QString png8 = tagged(QStringLiteral("adobe.png"), adobeRgb(), "RGB");
    const QString deep = dir.file(QStringLiteral("adobe-16bit.png"));
    ASSERT_EQ(enginetest::runTool(
                  enginetest::tool(QStringLiteral("convert")),
                  {png8, QStringLiteral("-depth"), QStringLiteral("16"), QStringLiteral("png48:") + deep})
                  .exitCode,
              0);
    ASSERT_EQ(readFile(deep).mid(24, 2), QByteArray("\x10\x02", 2)) << "16-bit RGB";
    const DecodedPicture ours = decodePictureFile(deep);
    ASSERT_EQ(ours.error, LoadError::None);
    EXPECT_EQ(ours.profile, ProfileOutcome::Converted);
    const QImage reference =
        enginetest::imageMagickToSrgb(deep, srgbIcc, dir.file(QStringLiteral("ref.ppm")));
    EXPECT_LE(mevotest::maxChannelDifference(ours.image, reference), 2);

    const QByteArray plain = readFile(png8);
    const DecodedPicture expected = decodePicture(plain);
    QByteArray gammaOne(4, '\0');
    qToBigEndian(quint32(100000), gammaOne.data());
    const DecodedPicture withGamma = decodePicture(withChunkAfterHeader(plain, pngChunk("gAMA", gammaOne)));
    ASSERT_EQ(withGamma.error, LoadError::None);
    EXPECT_EQ(withGamma.profile, ProfileOutcome::Converted);
    EXPECT_EQ(withGamma.image, expected.image);
}

// Transparency stays as it was while the colours are converted.
TEST_F(ColourTest, AlphaIsKeptThroughTheConversion) {
    QImage picture = colourful().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            picture.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 7 + y * 3) % 256));
        }
    const QByteArray png = encodePng(picture, displayP3());
    const DecodedPicture d = decodePicture(png);
    ASSERT_EQ(d.error, LoadError::None);
    EXPECT_EQ(d.profile, ProfileOutcome::Converted);
    ASSERT_EQ(d.image.format(), QImage::Format_ARGB32);
    bool coloursChanged = false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            ASSERT_EQ(qAlpha(d.image.pixel(x, y)), qAlpha(picture.pixel(x, y))) << x << "," << y;
            coloursChanged = coloursChanged || qRed(d.image.pixel(x, y)) != qRed(picture.pixel(x, y));
        }
    EXPECT_TRUE(coloursChanged);
}

// Profiles that describe sRGB (Little CMS's own, the one outputs are tagged with) leave the
// decoded pixels bit for bit as without a profile, so such files give the same outputs.
TEST(SrgbProfiles, LeaveThePixelsExactlyAlone) {
    const QImage picture = colourful();
    const DecodedPicture plainJpeg = decodePicture(encodeJpeg(picture, 90));
    const DecodedPicture plainPng = decodePicture(encodePng(picture));
    for (const QByteArray& icc : {lcmsSrgb(), srgbProfile()}) {
        const DecodedPicture jpeg = decodePicture(encodeJpeg(picture, 90, icc));
        EXPECT_EQ(jpeg.profile, ProfileOutcome::Srgb);
        EXPECT_EQ(jpeg.image, plainJpeg.image);
        const DecodedPicture png = decodePicture(encodePng(picture, icc));
        EXPECT_EQ(png.profile, ProfileOutcome::Srgb);
        EXPECT_EQ(png.image, plainPng.image);
    }
    // The output profile is an ICC version 2 sRGB profile, the same bytes every time.
    const QByteArray& tag = srgbProfile();
    EXPECT_EQ(tag.mid(36, 4), "acsp");
    EXPECT_EQ(tag.at(8), 2);
    EXPECT_EQ(tag.mid(24, 12), QByteArray("\x07\xE8\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00", 12));
}

// A profile that cannot be read, or that is for other pixels, is dropped: the picture
// decodes exactly as it would without one, and the run's log says what was dropped.
TEST(DroppedProfiles, ThePictureIsReadWithoutThemAndALineSaysSo) {
    mevotest::TempDir dir;
    const QImage picture = colourful();
    const QByteArray jpegPlain = encodeJpeg(picture, 90);
    const QByteArray pngPlain = encodePng(picture);
    QByteArray profileBody = adobeRgb();
    const QByteArray brokenZlib = QByteArray("ICC\0\0", 5) + qCompress(profileBody).mid(4, 40);
    QByteArray badTags = profileBody;
    for (int i = 132; i < badTags.size(); ++i) // the tag table and every tag
        badTags[i] = char(0xA5);
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray plain; // the same file without a profile
        ProfileOutcome outcome;
    } cases[] = {
        {"garbage-profile.jpg", encodeJpeg(picture, 90, QByteArray(600, 'x')), jpegPlain,
         ProfileOutcome::Damaged},
        {"bad-tags.jpg", encodeJpeg(picture, 90, badTags), jpegPlain, ProfileOutcome::Damaged},
        {"grey-profile-on-colour.jpg", encodeJpeg(picture, 90, linearGrey()), jpegPlain,
         ProfileOutcome::Unsuitable},
        {"cmyk-profile-on-rgb.png", withChunkAfterHeader(pngPlain, iccpChunk(cmykPress())), pngPlain,
         ProfileOutcome::Unsuitable},
        {"broken-zlib.png", withChunkAfterHeader(pngPlain, pngChunk("iCCP", brokenZlib)), pngPlain,
         ProfileOutcome::Damaged},
        {"bad-crc.png",
         [&] {
             QByteArray png = withChunkAfterHeader(pngPlain, iccpChunk(profileBody));
             png[60] = char(png[60] ^ 0x55); // inside the compressed profile
             return png;
         }(),
         pngPlain, ProfileOutcome::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture d = decodePicture(c.bytes);
        ASSERT_EQ(d.error, LoadError::None);
        EXPECT_EQ(d.profile, c.outcome);
        EXPECT_EQ(d.image, decodePicture(c.plain).image);

        const QString path = dir.write(QString::fromLatin1(c.name), c.bytes);
        RenderSettings settings;
        settings.size = TargetSize{48, 0};
        const RenderResult r = renderPicture(path, settings);
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(r.convertedToSrgb);
        ASSERT_EQ(r.errorLines.size(), 1);
        EXPECT_EQ(r.errorLines[0], profileNoteLine(path, c.outcome));
        EXPECT_TRUE(r.errorLines[0].startsWith(path + QStringLiteral("在读取颜色配置文件时发生错误:")));
        EXPECT_TRUE(r.errorLines[0].endsWith(QStringLiteral("。\r\n")));
    }
    // A profile whose chunks do not fit together (one of two missing), from a public suite.
    const DecodedPicture missing =
        decodePictureFile(QStringLiteral(MEVO_TESTSUITES_DIR "/jpeg/jpeg-decoder/icc_missing_chunk.jpeg"));
    ASSERT_EQ(missing.error, LoadError::None);
    EXPECT_EQ(missing.profile, ProfileOutcome::Damaged);
}

// A converted picture says so to the encoder, which tags the output.
TEST_F(ColourTest, RenderingAConvertedPictureAsksForAnSrgbTag) {
    const QString path = tagged(QStringLiteral("p3-render.jpg"), displayP3(), "RGB");
    RenderSettings settings;
    settings.size = TargetSize{48, 0};
    const RenderResult r = renderPicture(path, settings);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.convertedToSrgb);
    EXPECT_TRUE(r.errorLines.isEmpty());
}

} // namespace
