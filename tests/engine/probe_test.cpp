// The picture probe: what it reads from headers must be what the decoders make.

#include "engine/picture_probe.h"

#include "engine/picture_decoder.h"
#include "engine_test_util.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

// Encodes the image as JPEG in memory through QImageWriter, with setProgressiveScanWrite set from
// the flag so one test can get a progressive file. A failed write is only a non-fatal test
// failure, and the bytes returned may then be empty.
QByteArray jpegBytes(const QImage& image, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// 1 x 1 GIF on a screen of the given size, with a transparent index when asked.
QByteArray tinyGif(int screenWidth, int screenHeight, bool transparent) {
    QByteArray g = QByteArray::fromHex("474946383961");
    // The screen width and height are each written as two bytes, low byte first. For 3000 (0x0BB8)
    // that is 0xB8 and then 0x0B, and the high byte of a value below 256 is 0.
    g += char(screenWidth & 0xFF), g += char(screenWidth >> 8);
    g += char(screenHeight & 0xFF), g += char(screenHeight >> 8);
    g += QByteArray::fromHex("800000000000ffffff");
    // The transparency block goes in only when asked and sits before the image block, so the same
    // 1 x 1 frame serves both the opaque and the transparent case.
    if (transparent)
        g += QByteArray::fromHex("21f90401000000"
                                 "00");
    g += QByteArray::fromHex("2c00000000010001000002024401003b");
    return g;
}

// Each case is written to disk, then probed. The probe's byte count must equal the file length,
// and its size and alpha must match the table. The same file is then decoded, and the decoder's
// source size and alpha channel must agree with the probe.
TEST(PictureProbe, ReadsSizeLengthAndTransparencyOfEveryFormat) {
    mevotest::TempDir temp;
    // Converted to an 8-bit palette so that QImage::save writes a palette PNG, and the palette
    // entry set below gives that file an alpha.
    QImage palette = mevotest::solidImage(9, 5, Qt::red).convertToFormat(QImage::Format_Indexed8);
    palette.setColor(0, qRgba(255, 0, 0, 0)); // a transparent palette entry: PNG writes tRNS
    const struct {
        const char* name;
        QImage image; // null: the bytes below
        QByteArray bytes;
        QSize size;
        bool alpha;
    } cases[] = {
        {"p.jpg", mevotest::solidImage(37, 21, Qt::red), {}, {37, 21}, false},
        {"p.png", mevotest::solidImage(37, 21, Qt::red), {}, {37, 21}, false},
        {"a.png",
         mevotest::solidImage(37, 21, QColor(0, 0, 255, 80), QImage::Format_ARGB32),
         {},
         {37, 21},
         true},
        {"t.png", palette, {}, {9, 5}, true},
        {"p.bmp", mevotest::solidImage(37, 21, Qt::red), {}, {37, 21}, false},
        {"p.gif", {}, tinyGif(1, 1, false), {1, 1}, false},
        {"t.gif", {}, tinyGif(1, 1, true), {1, 1}, true},
        // A 1 x 1 frame on a 3000 x 10 screen: the picture made of it is the whole screen.
        {"wide.gif", {}, tinyGif(3000, 10, false), {3000, 10}, false},
    };
    for (const auto& c : cases) {
        const QString path = temp.file(QLatin1String(c.name));
        // A null image selects the raw-bytes path. The ASSERT on save stops the whole test at the
        // first file that cannot be written.
        if (c.image.isNull())
            temp.write(QLatin1String(c.name), c.bytes);
        else
            ASSERT_TRUE(c.image.save(path)) << c.name;
        const PictureProbe probe = probePicture(path);
        ASSERT_TRUE(probe.ok) << c.name;
        // QFile(path).size() is the length on disk, so probe.bytes is checked against the real
        // file rather than the image.
        EXPECT_EQ(probe.bytes, QFile(path).size()) << c.name;
        EXPECT_EQ(probe.size, c.size) << c.name;
        EXPECT_EQ(probe.alpha, c.alpha) << c.name;
        // Decoding the same file compares the probe's header reading with an actual decode, not
        // only with the table.
        const DecodedPicture decoded = decodePictureFile(path);
        EXPECT_EQ(decoded.sourceSize, probe.size) << c.name;
        EXPECT_EQ(decoded.image.hasAlphaChannel(), probe.alpha) << c.name;
    }
}

// Every path here must make the probe fail with a specific LoadError. Content that is no picture
// and an empty file are UnknownFormat, a header cut short is Truncated, a path that does not exist
// or is empty is FileMissing, and a directory is FileUnreadable.
TEST(PictureProbe, RefusesWhatIsNoPicture) {
    mevotest::TempDir temp;
    // A real JPEG is needed so that its first 20 bytes are a valid start that ends inside the
    // header, which must read as Truncated rather than UnknownFormat.
    const QByteArray jpeg = jpegBytes(mevotest::solidImage(30, 30, Qt::green));
    const struct {
        const char* label;
        QString path;
        LoadError error;
    } cases[] = {
        {"text named .jpg", temp.write(QStringLiteral("text.jpg"), "this is text, not a picture"),
         LoadError::UnknownFormat},
        {"empty file", temp.write(QStringLiteral("empty.png"), {}), LoadError::UnknownFormat},
        {"JPEG cut in its header", temp.write(QStringLiteral("cut.jpg"), jpeg.left(20)),
         LoadError::Truncated},
        {"missing file", temp.file(QStringLiteral("missing.jpg")), LoadError::FileMissing},
        {"a folder", temp.mkdir(QStringLiteral("folder.jpg")), LoadError::FileUnreadable},
        {"no path", QString(), LoadError::FileMissing},
    };
    for (const auto& c : cases) {
        const PictureProbe probe = probePicture(c.path);
        EXPECT_FALSE(probe.ok) << c.label;
        EXPECT_EQ(probe.error, c.error) << c.label;
    }
}

// The scale the probe names is the one the JPEG decoder uses, for turned pictures too, and
// at the edges where a smaller scale just fails to leave twice the target.
TEST(PictureProbe, DecodeScaleIsTheDecodersScale) {
    mevotest::TempDir temp;
    const struct {
        QSize stored;
        int orientation;
        QSize target; // shown pixels
        int scale;
    } cases[] = {
        {{4000, 3000}, 1, {600, 450}, 2}, {{4000, 3000}, 1, {250, 187}, 8},
        {{4000, 3000}, 1, {251, 188}, 4}, {{1999, 1000}, 1, {500, 250}, 2},
        {{2001, 1000}, 1, {500, 250}, 2}, {{4000, 3000}, 6, {600, 800}, 2},
        {{4000, 3000}, 8, {150, 200}, 8}, {{4000, 3000}, 1, {4000, 3000}, 1},
        {{801, 601}, 1, {100, 75}, 4},
    };
    // The cases sit at the scale edges, following the note above the test. For a 4000 x 3000
    // picture and a 250 x 187 target, scale 8 gives 500 x 375, still twice the target. For 251 x
    // 188, 500 falls short of 502, so the expected scale is 4. For 600 x 450, scale 4 gives 1000 <
    // 1200, so the expected scale is 2.
    for (const auto& c : cases) {
        const QByteArray plain = jpegBytes(mevotest::quadrantImage(c.stored.width(), c.stored.height()));
        const QString path =
            temp.write(QStringLiteral("s.jpg"),
                       c.orientation == 1 ? plain : enginetest::withExifOrientation(plain, c.orientation));
        const PictureProbe probe = probePicture(path);
        ASSERT_TRUE(probe.ok);
        EXPECT_EQ(decodeScale(probe, c.target), c.scale) << c.stored.width() << " to " << c.target.width();
        // The callback ignores the size it is handed and always asks for c.target, so the decoder
        // chooses its own scale for exactly the target the probe was asked about.
        const DecodedPicture decoded = decodePictureFile(path, [&](QSize) { return c.target; });
        // Orientations 5 and up swap width and height, so the decoded image is turned back to
        // stored orientation before comparison. This means decodedSize is compared in stored
        // orientation.
        const QSize made = c.orientation >= 5 ? decoded.image.size().transposed() : decoded.image.size();
        EXPECT_EQ(decodedSize(probe, c.target), made) << c.stored.width() << " to " << c.target.width();
    }
}

// A progressive JPEG of a colour image must be flagged progressive, with three components, and its
// size must be read from the frame header.
TEST(PictureProbe, ReadsTheFrameOfAProgressiveJpeg) {
    mevotest::TempDir temp;
    const QString path =
        temp.write(QStringLiteral("p.jpg"), jpegBytes(mevotest::quadrantImage(64, 48), true));
    const PictureProbe probe = probePicture(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_TRUE(probe.progressive);
    EXPECT_EQ(probe.components, 3);
    EXPECT_EQ(probe.size, QSize(64, 48));
}

// Every file of the public suites: whatever the decoder makes, the probe announced its size;
// whatever the probe refuses, the decoder refuses too.
TEST(PictureProbe, AgreesWithTheDecoderOnEverySuiteFile) {
    // compared counts only files the probe recognises as some format. Requiring more than 300
    // keeps the test from passing on an empty or misplaced suite directory.
    int compared = 0;
    QDirIterator it(QStringLiteral(MEVO_TESTSUITES_DIR), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const PictureProbe probe = probePicture(path);
        // Files the probe gives no format are skipped, so agreement is only checked where the
        // probe claims a format.
        if (probe.format == PictureFormat::Unknown)
            continue;
        SCOPED_TRACE(path.toStdString());
        const DecodedPicture decoded = decodePictureFile(path);
        // The two checks each run one way. A successful decode needs a successful probe of the
        // same size, and a probe refusal needs a decoder error. A probe that succeeds on a file
        // the decoder refuses passes.
        if (decoded.error == LoadError::None) {
            EXPECT_TRUE(probe.ok);
            EXPECT_EQ(probe.size, decoded.sourceSize);
        }
        if (!probe.ok) {
            EXPECT_NE(decoded.error, LoadError::None);
        }
        ++compared;
    }
    EXPECT_GT(compared, 300);
}

} // namespace
