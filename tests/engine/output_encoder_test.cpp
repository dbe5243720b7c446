// The output encoder: WebP and PNG read back by Pillow and dwebp, the sRGB tag, the size
// cap (generated pictures and the photo corpus), and metadata kept or stripped as ExifTool
// reads it back.

#include "engine/color_profile.h"
#include "engine/encoders.h"
#include "engine/loadfit.h"
#include "engine/output_encoder.h"

#include "batch/qstring_print.h"
#include "engine_test_util.h"
#include "outside_tools.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

// A photo-like picture: smooth colour fields with fine noise, which costs JPEG and WebP
// about as much per pixel as a real photo does.
QImage photoLike(int width, int height, quint32 seed = 7) {
    // Format_RGB32 keeps every pixel opaque, so encoders find no alpha to keep.
    QImage img(width, height, QImage::Format_RGB32);
    // A fixed seed repeats the same picture on each run, so sizes and qualities found by one
    // encode hold for the next. Another seed, as the thumbnail uses, gives different noise.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // bounded(40) gives 0 to 39, so the noise runs from -20 to 19, and the same value is
            // added to all three channels of a pixel.
            const int noise = int(random.bounded(40)) - 20;
            // Red rises from left to right and green from top to bottom. Blue steps in five bands
            // of 25 over cells 37 wide and 23 high: x = 80, y = 50 gives (2 + 2) % 5 = 4, which is
            // blue 228 before noise. Clamping keeps noisy values within 0..255.
            row[x] = qRgb(std::clamp(x * 255 / width + noise, 0, 255),
                          std::clamp(y * 255 / height + noise, 0, 255),
                          std::clamp(128 + ((x / 37 + y / 23) % 5) * 25 + noise, 0, 255));
        }
    }
    return img;
}

// Every test encodes through this, so a source path with non-ASCII characters reaches every note
// the encoder writes. Tests that need a real source file overwrite it.
EncodeOptions options(OutputFormat format, int quality = 90) {
    EncodeOptions o;
    o.format = format;
    o.quality = quality;
    o.sourcePath = QStringLiteral("/shop/photos/鞋子.jpg");
    return o;
}

// Prints, per file: format, width, height, mode, and the length of its ICC profile.
const char* const kPillowFacts = R"(
import sys
from PIL import Image
for path in sys.argv[1:]:
    im = Image.open(path)
    im.load()
    print(im.format, im.width, im.height, im.mode, len(im.info.get('icc_profile') or b''))
)";

// Returns one line per path in argument order, with empty lines dropped. A failing script is
// reported and yields whatever it printed, so the comparison that follows fails as well.
QStringList pillowFacts(const QStringList& paths) {
    const enginetest::ToolRun r = enginetest::runPython(kPillowFacts, paths);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The test skips only when dwebp is missing, because the pixel check needs it.
TEST(WebpAndPng, IndependentReadersDecodeThemAtTheRightSize) {
    if (enginetest::tool(QStringLiteral("dwebp")).isEmpty())
        GTEST_SKIP() << "no dwebp (apt-get install webp)";
    mevotest::TempDir dir;
    const QImage photo = photoLike(301, 199);
    // The left 100 columns are fully transparent. To the right, alpha follows (3x + y) mod 256: x
    // = 150, y = 10 gives 460 % 256 = 204, so the whole range of alpha levels appears.
    QImage cutOut = photo.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < cutOut.height(); ++y)
        for (int x = 0; x < cutOut.width(); ++x) {
            const QRgb p = cutOut.pixel(x, y);
            cutOut.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), x < 100 ? 0 : (x * 3 + y) % 256));
        }
    // Transparency asked for but none there: an RGB file.
    const QImage opaqueArgb = photo.convertToFormat(QImage::Format_ARGB32);

    // Four files: WebP and PNG of the opaque photo, a PNG with real transparency, and a PNG of an
    // ARGB picture whose alpha is all 255, which must come out RGB.
    const QString webp =
        dir.write(QStringLiteral("photo.webp"), encodePicture(photo, options(OutputFormat::Webp)).bytes);
    const QString png =
        dir.write(QStringLiteral("photo.png"), encodePicture(photo, options(OutputFormat::Png)).bytes);
    const QString alpha =
        dir.write(QStringLiteral("alpha.png"), encodePicture(cutOut, options(OutputFormat::Png)).bytes);
    const QString opaque =
        dir.write(QStringLiteral("opaque.png"), encodePicture(opaqueArgb, options(OutputFormat::Png)).bytes);
    // The final 0 on each line says no ICC profile is written while tagSrgb is left unset.
    EXPECT_EQ(pillowFacts({webp, png, alpha, opaque}),
              QStringList({QStringLiteral("WEBP 301 199 RGB 0"), QStringLiteral("PNG 301 199 RGB 0"),
                           QStringLiteral("PNG 301 199 RGBA 0"), QStringLiteral("PNG 301 199 RGB 0")}));

    // dwebp's pixels are the picture's, as lossy coding at quality 90 leaves them.
    const QString ppm = dir.file(QStringLiteral("photo.ppm"));
    const enginetest::ToolRun dwebp = enginetest::runTool(
        enginetest::tool(QStringLiteral("dwebp")), {webp, QStringLiteral("-ppm"), QStringLiteral("-o"), ppm});
    ASSERT_EQ(dwebp.exitCode, 0) << dwebp.err.toStdString();
    const QImage decoded = QImage(ppm).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(decoded.size(), photo.size());
    // Mean absolute error of the green channel only, over all 301 x 199 pixels. Under 8 levels
    // counts as surviving lossy coding, while a wrong size, shift or channel order would land far
    // above that.
    qint64 total = 0;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            total += std::abs(qGreen(decoded.pixel(x, y)) - qGreen(photo.pixel(x, y)));
    EXPECT_LT(double(total) / (photo.width() * photo.height()), 8.0);

    // PNG is lossless, transparency included (Qt reads it back here; Pillow said RGBA).
    EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32), photo);
    // ARGB32 on both sides makes the comparison exact, alpha included. Pixel (10, 10) lies in the
    // transparent strip.
    const QImage alphaBack = QImage(alpha).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(alphaBack, cutOut);
    EXPECT_EQ(qAlpha(alphaBack.pixel(10, 10)), 0);
}

// ExifTool's reading of a file: "Group:Tag" -> value (-G1 -n).
QJsonObject exifToolTags(const QString& path) {
    // -j gives JSON, -G1 prefixes each tag with its specific group such as IFD0 or XMP-dc, -a
    // keeps duplicate tags, and -n prints numbers, so orientation reads as 1 and GPS as signed
    // degrees.
    const enginetest::ToolRun r = enginetest::runTool(
        enginetest::tool(QStringLiteral("exiftool")),
        {QStringLiteral("-j"), QStringLiteral("-G1"), QStringLiteral("-a"), QStringLiteral("-n"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // ExifTool prints an array with one object per file, and only one path is passed.
    return QJsonDocument::fromJson(r.out).array().at(0).toObject();
}

// A picture converted from its own profile is tagged sRGB in every format that can say so;
// other pictures carry no profile, as before.
TEST(SrgbTag, ConvertedPicturesCarryAnSrgbProfile) {
    if (enginetest::tool(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "no ExifTool (apt-get install libimage-exiftool-perl)";
    mevotest::TempDir dir;
    const QImage photo = photoLike(120, 80);
    QStringList tagged, plain;
    // Each format is encoded twice from the same options, differing only in tagSrgb, which gives
    // three plain and three tagged files in JPEG, WebP, PNG order.
    for (const OutputFormat format : {OutputFormat::Jpg, OutputFormat::Webp, OutputFormat::Png}) {
        EncodeOptions o = options(format);
        const QString ext = outputExtension(format);
        plain << dir.write(QStringLiteral("plain") + ext, encodePicture(photo, o).bytes);
        o.tagSrgb = true;
        tagged << dir.write(QStringLiteral("tagged") + ext, encodePicture(photo, o).bytes);
    }
    // The ICC length Pillow reports must equal the profile's byte size exactly, so the profile is
    // embedded whole.
    const QString icc = QString::number(srgbProfile().size());
    EXPECT_EQ(pillowFacts(tagged),
              QStringList({QStringLiteral("JPEG 120 80 RGB ") + icc, QStringLiteral("WEBP 120 80 RGB ") + icc,
                           QStringLiteral("PNG 120 80 RGB ") + icc}));
    EXPECT_EQ(pillowFacts(plain),
              QStringList({QStringLiteral("JPEG 120 80 RGB 0"), QStringLiteral("WEBP 120 80 RGB 0"),
                           QStringLiteral("PNG 120 80 RGB 0")}));
    for (const QString& path : tagged)
        EXPECT_EQ(exifToolTags(path).value(QStringLiteral("ICC_Profile:ProfileDescription")).toString(),
                  "sRGB IEC61966-2.1")
            << path.toStdString();
    // The tag is what the decoder takes for sRGB: a tagged output read again stays as it is.
    EXPECT_EQ(SrgbConversion::prepare(srgbProfile(), ProfilePixels::Bgrx).outcome(), ProfileOutcome::Srgb);
}

// The size cap: the highest quality whose file fits, one quality higher being over; the
// floor when nothing fits, with a line that says so.
class SizeCap : public ::testing::TestWithParam<OutputFormat> {};

// What a capped encoding must satisfy, checked by encoding again without a cap.
void expectHighestFittingQuality(const QImage& picture, const EncodeOptions& capped,
                                 const EncodedPicture& got, const std::string& what) {
    SCOPED_TRACE(what);
    // maxKb counts units of 1024 bytes, so a cap of 200 is 204800 bytes.
    const qint64 limit = qint64(capped.maxKb) * 1024;
    // The floor is the lower of minQuality and the asked quality: asking for 50 with a floor of 60
    // gives 50.
    const int floor = std::min(capped.minQuality, capped.quality);
    EncodeOptions plain = capped;
    plain.maxKb = 0;
    // Re-encoding at the chosen quality with the cap off must give identical bytes, so the capped
    // result is a plain encode at that quality.
    plain.quality = got.quality;
    ASSERT_FALSE(got.bytes.isEmpty());
    EXPECT_EQ(got.bytes, encodePicture(picture, plain).bytes) << "the bytes are the encoding at that quality";
    // A capped call may spend at most seven encodes.
    EXPECT_LE(got.encodes, 7);
    // Going over the cap is accepted only at the floor, and only if the file really is too big.
    if (got.overCap) {
        EXPECT_EQ(got.quality, floor);
        EXPECT_GT(got.bytes.size(), limit);
        return;
    }
    EXPECT_LE(got.bytes.size(), limit);
    EXPECT_GE(got.quality, floor);
    EXPECT_LE(got.quality, capped.quality);
    // A fit below the asked quality must be the best one, so one step higher has to exceed the
    // limit. At the asked quality nothing higher is wanted.
    if (got.quality < capped.quality) {
        plain.quality = got.quality + 1;
        EXPECT_GT(encodePicture(picture, plain).bytes.size(), limit)
            << "quality " << got.quality + 1 << " fits too";
    }
}

TEST_P(SizeCap, TheHighestQualityThatFitsIsTaken) {
    const OutputFormat format = GetParam();
    const QImage photo = photoLike(900, 600);
    EncodeOptions o = options(format, 100);
    // The sizes at qualities 100 and 60 bound the cases below, and the caps are derived from them,
    // so the cases hold whatever sizes the codec produces.
    const qint64 atHundred = encodePicture(photo, o).bytes.size();
    o.quality = 60;
    const qint64 atSixty = encodePicture(photo, o).bytes.size();
    ASSERT_LT(atSixty, atHundred);

    // For example, a full-quality size of 300000 bytes gives 292 + 1 = 293 KB for the first case.
    // The raised floor of 75 keeps the tight cap, and the check accepts either a fit at 75 or
    // above, or 75 with overCap.
    const struct {
        const char* name;
        int quality;
        int maxKb;
        int minQuality;
    } cases[] = {
        {"fits as asked: one encode", 100, int(atHundred / 1024) + 1, 60},
        {"between the floor and the top", 100, int((atSixty + atHundred) / 2 / 1024), 60},
        {"just above the floor", 100, int(atSixty / 1024) + 1, 60},
        {"asked below the top", 85, int((atSixty + atHundred) / 3 / 1024), 60},
        {"asked below the floor: the asked quality is the floor", 50, 1, 60},
        {"a higher floor", 100, int(atSixty / 1024) + 1, 75},
    };
    // The same options object carries each case's quality, cap and floor, and its other fields
    // stay as options() made them.
    for (const auto& c : cases) {
        o.quality = c.quality;
        o.maxKb = c.maxKb;
        o.minQuality = c.minQuality;
        const EncodedPicture got = encodePicture(photo, o);
        expectHighestFittingQuality(photo, o, got, c.name);
        // One encode must suffice only when the cap already admits the quality-100 file.
        if (c.maxKb * 1024 >= atHundred) {
            EXPECT_EQ(got.encodes, 1) << c.name;
        }
    }

    // No cap: one encode at the quality asked for, the bytes of the plain encoder.
    o = options(format, 77);
    const EncodedPicture uncapped = encodePicture(photo, o);
    EXPECT_EQ(uncapped.encodes, 1);
    EXPECT_EQ(uncapped.quality, 77);
    EXPECT_EQ(uncapped.bytes, format == OutputFormat::Jpg ? encodeJpeg(photo, 77) : encodeWebp(photo, 77));
}

// A 2 KB cap cannot be met at the floor, so quality 60 is taken and overCap is set.
TEST_P(SizeCap, ACapImpossibleAtTheFloorGivesTheFloorAndALine) {
    const QImage photo = photoLike(640, 480);
    EncodeOptions o = options(GetParam(), 95);
    o.maxKb = 2;
    o.minQuality = 60;
    const EncodedPicture got = encodePicture(photo, o);
    EXPECT_TRUE(got.overCap);
    EXPECT_EQ(got.quality, 60);
    expectHighestFittingQuality(photo, o, got, "impossible");
    ASSERT_EQ(got.notes.size(), 1);
    // The note gives the size in KB to one decimal place: 2600 bytes prints 2.5.
    const QString kb = QString::number(double(got.bytes.size()) / 1024.0, 'f', 1);
    // The note is the source path, then a fixed message carrying the floor, that size and the cap,
    // ending in CRLF.
    EXPECT_EQ(got.notes[0],
              QStringLiteral("/shop/photos/鞋子.jpg在压缩图片时发生错误:质量降到 60 时文件仍有 ") + kb +
                  QStringLiteral(" KB,超过了 2 KB 的上限,已按质量 60 保存。\r\n"));
}

// The name generator turns each parameter into Jpeg or Webp for the test names.
INSTANTIATE_TEST_SUITE_P(JpegAndWebp, SizeCap, ::testing::Values(OutputFormat::Jpg, OutputFormat::Webp),
                         [](const auto& p) { return p.param == OutputFormat::Jpg ? "Jpeg" : "Webp"; });

// Every photo of the corpus 1000 px wide under a 200 KB cap, as JPEG and as WebP.
TEST(SizeCap, CorpusPhotosFitTwoHundredKilobytes) {
    const QDir corpus(enginetest::corpusDir());
    // Only files whose first letter matches their type are taken as corpus photos.
    const QStringList names = corpus.entryList({QStringLiteral("j*.jpg"), QStringLiteral("p*.png"),
                                                QStringLiteral("b*.bmp"), QStringLiteral("g*.gif")},
                                               QDir::Files, QDir::Name);
    if (names.isEmpty())
        GTEST_SKIP() << enginetest::noCorpusMessage("photos");
    int capped = 0;
    for (const QString& name : names) {
        RenderSettings settings;
        // Width 1000, with 0 for the height.
        settings.size = TargetSize{1000, 0};
        const LoadResult loaded = LoadAndFit(corpus.filePath(name), settings);
        ASSERT_EQ(loaded.error, LoadError::None) << name.toStdString();
        for (const OutputFormat format : {OutputFormat::Jpg, OutputFormat::Webp}) {
            EncodeOptions o = options(format, 100);
            o.maxKb = 200;
            // Starts at quality 100 under a 200 KB cap, with the floor left as options() gives it.
            const EncodedPicture got = encodePicture(loaded.image, o);
            expectHighestFittingQuality(loaded.image, o, got,
                                        name.toStdString() + outputExtension(format).toStdString());
            EXPECT_FALSE(got.overCap);
            // The bool adds 1 for each encode that the cap pushed below 100.
            capped += got.quality < 100;
        }
    }
    // capped counts two encodes per photo, so exceeding the number of photos means more than half
    // of them: 10 photos make 20 encodes and need at least 11 below 100.
    EXPECT_GT(capped, names.size()) << "most pictures needed the cap";
}

// Prefixes match at the start of a key, so IFD matches IFD0: and IFD1: but not ExifIFD:. A key
// that matches two prefixes is listed twice.
QStringList keysOfGroups(const QJsonObject& tags, const QStringList& groupPrefixes) {
    QStringList found;
    for (const QString& key : tags.keys())
        for (const QString& prefix : groupPrefixes)
            if (key.startsWith(prefix))
                found << key;
    return found;
}

// Each test gets its own directory and a source JPEG that SetUp fills with EXIF, XMP and IPTC. A
// test may point source at another file before calling written().
class Metadata : public ::testing::Test {
protected:
    mevotest::TempDir dir;
    QString source;

    void SetUp() override {
        if (enginetest::tool(QStringLiteral("exiftool")).isEmpty())
            GTEST_SKIP() << "no ExifTool (apt-get install libimage-exiftool-perl)";
        // A phone photo held sideways: EXIF with the capture date, author, copyright, GPS
        // position, orientation 6, pixel dimensions and a thumbnail; XMP with the creator
        // and the position again; IPTC keywords and copyright. Written by ExifTool.
        source = dir.write(QStringLiteral("phone.jpg"), encodeJpeg(photoLike(320, 240), 90));
        const QString thumb = dir.write(QStringLiteral("thumb.jpg"), encodeJpeg(photoLike(160, 120, 3), 80));
        const enginetest::ToolRun r =
            enginetest::runTool(enginetest::tool(QStringLiteral("exiftool")),
                                {QStringLiteral("-q"),
                                 QStringLiteral("-overwrite_original"),
                                 QStringLiteral("-DateTimeOriginal=2023:05:06 07:08:09"),
                                 QStringLiteral("-Artist=Li Wei"),
                                 QStringLiteral("-Copyright=(c) Mevo shop"),
                                 QStringLiteral("-GPSLatitude=31.2304"),
                                 QStringLiteral("-GPSLatitudeRef=N"),
                                 QStringLiteral("-GPSLongitude=121.4737"),
                                 QStringLiteral("-GPSLongitudeRef=E"),
                                 QStringLiteral("-Orientation#=6"),
                                 QStringLiteral("-ExifImageWidth=320"),
                                 QStringLiteral("-ExifImageHeight=240"),
                                 QStringLiteral("-XMP-dc:Creator=Li Wei"),
                                 QStringLiteral("-XMP-exif:GPSLatitude=31.2304 N"),
                                 QStringLiteral("-XMP-exif:GPSLongitude=121.4737 E"),
                                 QStringLiteral("-XMP-tiff:Orientation#=6"),
                                 QStringLiteral("-IPTC:Keywords=shoe"),
                                 QStringLiteral("-IPTC:CopyrightNotice=(c) Mevo shop"),
                                 QStringLiteral("-ThumbnailImage<=") + thumb,
                                 source});
        // A failed write ends the test here, so no test runs on a source without its metadata.
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    // Encodes the picture with the given format and metadata mode from the fixture's source, and
    // returns ExifTool's reading of the result. Without a notes pointer any note fails the test;
    // with one, the notes are handed back for checking.
    QJsonObject written(OutputFormat format, MetadataMode mode, const QImage& picture,
                        QStringList* notes = nullptr) {
        EncodeOptions o = options(format);
        o.metadata = mode;
        o.sourcePath = source;
        const EncodedPicture e = encodePicture(picture, o);
        EXPECT_FALSE(e.bytes.isEmpty());
        if (notes)
            *notes = e.notes;
        else
            EXPECT_TRUE(e.notes.isEmpty()) << e.notes.join(QString()).toStdString();
        // The name carries the format and mode numbers, so each encoding in a test gets its own
        // file.
        const QString path = dir.write(
            QStringLiteral("out-%1-%2%3").arg(int(format)).arg(int(mode)).arg(outputExtension(format)),
            e.bytes);
        return exifToolTags(path);
    }
};

TEST_F(Metadata, KeepCopiesTheDescriptionAndDropsTheGpsUnlessAskedFor) {
    // The picture as the pipeline leaves it: turned upright, 300 x 400.
    const QImage upright = photoLike(300, 400);
    const QStringList exifXmpIptc = {QStringLiteral("IFD"), QStringLiteral("ExifIFD"), QStringLiteral("GPS"),
                                     QStringLiteral("XMP"), QStringLiteral("IPTC")};
    for (const OutputFormat format : {OutputFormat::Jpg, OutputFormat::Webp, OutputFormat::Png}) {
        SCOPED_TRACE(outputExtension(format).toStdString());
        const QJsonObject kept = written(format, MetadataMode::Keep, upright);
        EXPECT_EQ(kept.value(QStringLiteral("ExifIFD:DateTimeOriginal")).toString(), "2023:05:06 07:08:09");
        EXPECT_EQ(kept.value(QStringLiteral("IFD0:Artist")).toString(), "Li Wei");
        EXPECT_EQ(kept.value(QStringLiteral("IFD0:Copyright")).toString(), "(c) Mevo shop");
        // Orientation 1 in both EXIF and XMP, since 6 would make viewers turn the upright pixels a
        // second time.
        EXPECT_EQ(kept.value(QStringLiteral("IFD0:Orientation")).toInt(), 1);
        EXPECT_EQ(kept.value(QStringLiteral("XMP-tiff:Orientation")).toInt(), 1);
        EXPECT_EQ(kept.value(QStringLiteral("ExifIFD:ExifImageWidth")).toInt(), 300);
        EXPECT_EQ(kept.value(QStringLiteral("ExifIFD:ExifImageHeight")).toInt(), 400);
        EXPECT_EQ(kept.value(QStringLiteral("XMP-dc:Creator")).toString(), "Li Wei");
        if (format != OutputFormat::Webp) { // WebP has no place for IPTC
            EXPECT_EQ(kept.value(QStringLiteral("IPTC:CopyrightNotice")).toString(), "(c) Mevo shop");
        }
        // Matching GPS anywhere in a key catches both the EXIF GPS directory and the XMP-exif
        // positions.
        QStringList gps;
        for (const QString& key : kept.keys())
            if (key.contains(QStringLiteral("GPS")))
                gps << key;
        EXPECT_TRUE(gps.isEmpty()) << gps.join(QLatin1Char(' ')).toStdString();
        // IFD1 is the EXIF directory that holds the thumbnail.
        EXPECT_TRUE(keysOfGroups(kept, {QStringLiteral("IFD1:")}).isEmpty())
            << "the source's thumbnail is left out";

        // KeepGps brings back both the EXIF and XMP positions, compared as signed degrees within
        // 1e-4.
        const QJsonObject withGps = written(format, MetadataMode::KeepGps, upright);
        EXPECT_NEAR(withGps.value(QStringLiteral("GPS:GPSLatitude")).toDouble(), 31.2304, 1e-4);
        EXPECT_NEAR(withGps.value(QStringLiteral("XMP-exif:GPSLongitude")).toDouble(), 121.4737, 1e-4);
        EXPECT_EQ(withGps.value(QStringLiteral("IFD0:Orientation")).toInt(), 1);

        const QJsonObject stripped = written(format, MetadataMode::Strip, upright);
        // Only the metadata groups are checked; groups such as File or Composite, which ExifTool
        // derives from the file itself, may remain.
        EXPECT_TRUE(keysOfGroups(stripped, exifXmpIptc).isEmpty())
            << keysOfGroups(stripped, exifXmpIptc).join(QLatin1Char(' ')).toStdString();
    }
    // A BMP holds none, and nothing is said about it.
    EncodeOptions bmp = options(OutputFormat::Bmp);
    bmp.metadata = MetadataMode::Keep;
    bmp.sourcePath = source;
    const EncodedPicture e = encodePicture(upright, bmp);
    // The bytes equal the plain BMP encoder's, so Keep adds nothing to a BMP.
    EXPECT_EQ(e.bytes, encodeBmp24(upright));
    EXPECT_TRUE(e.notes.isEmpty());
}

// The kept metadata counts against the cap: the whole file fits.
TEST_F(Metadata, TheCapCountsTheWholeFile) {
    const QImage photo = photoLike(640, 480);
    for (const OutputFormat format : {OutputFormat::Jpg, OutputFormat::Webp}) {
        EncodeOptions o = options(format, 100);
        o.metadata = MetadataMode::Keep;
        o.sourcePath = source;
        o.tagSrgb = true;
        // The cap is half the quality-100 file with metadata and profile included: 300 KB gives
        // 150. Because the check re-encodes with these same options, the sizes it compares include
        // the metadata.
        o.maxKb = int(encodePicture(photo, o).bytes.size() / 1024 / 2);
        const EncodedPicture got = encodePicture(photo, o);
        expectHighestFittingQuality(photo, o, got, outputExtension(format).toStdString());
        const QJsonObject tags =
            exifToolTags(dir.write(QStringLiteral("capped") + outputExtension(format), got.bytes));
        // The metadata and the profile survive the lower quality.
        EXPECT_EQ(tags.value(QStringLiteral("IFD0:Artist")).toString(), "Li Wei");
        EXPECT_EQ(tags.value(QStringLiteral("ICC_Profile:ProfileDescription")).toString(),
                  "sRGB IEC61966-2.1");
    }
}

// A damaged EXIF block never stops the picture: it is written without what could not be
// read, and a line says so.
TEST_F(Metadata, ADamagedExifBlockIsDroppedWithALine) {
    const QByteArray jpeg = encodeJpeg(photoLike(64, 48), 90);
    // Little-endian TIFF whose first directory claims 5000 entries past the end of the block.
    QByteArray tiff("II*\x00\x08\x00\x00\x00\x88\x13", 10);
    // Forty filler bytes end the block long before 5000 entries of 12 bytes each could.
    tiff += QByteArray(40, '\x7F');
    // Exif identifier plus the TIFF block: 6 + 50 = 56 bytes.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment length is big-endian and counts its own two bytes: 56 + 2 = 58 gives the
    // bytes 0 and 58.
    segment += char((payload.size() + 2) >> 8), segment += char((payload.size() + 2) & 0xFF);
    // left(2) is the start-of-image marker, so the segment goes straight after it, ahead of the
    // encoder's own segments.
    source = dir.write(QStringLiteral("damaged.jpg"), jpeg.left(2) + segment + payload + jpeg.mid(2));
    for (const OutputFormat format : {OutputFormat::Jpg, OutputFormat::Webp, OutputFormat::Png}) {
        QStringList notes;
        const QJsonObject tags = written(format, MetadataMode::Keep, photoLike(64, 48), &notes);
        // Exactly one note per encoding, naming the source and the metadata stage.
        ASSERT_EQ(notes.size(), 1) << notes.join(QString()).toStdString();
        EXPECT_TRUE(notes[0].startsWith(source + QStringLiteral("在保留元数据时发生错误:")))
            << notes[0].toStdString();
        EXPECT_TRUE(notes[0].endsWith(QStringLiteral("。\r\n")));
        // The image size still reads 64 48: the picture is written in full, only without the
        // unreadable block.
        EXPECT_EQ(tags.value(QStringLiteral("Composite:ImageSize")).toString(), "64 48");
    }
}

} // namespace
