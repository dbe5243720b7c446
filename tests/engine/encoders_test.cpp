/*
 * Tests the JPEG and 24-bit BMP writers by decoding their output with the program's decoder and
 * with Qt. It covers qualities 1 and 100, colour bleed at high quality, saves that fail for a
 * missing folder or a null image, and exact pixels for every BMP row padding.
 */
#include "engine/encoders.h"
#include "engine/picture_decoder.h"

#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

QImage sample() {
    QImage img = mevotest::quadrantImage(64, 48);
    QPainter p(&img);
    p.fillRect(10, 30, 40, 6, QColor(30, 60, 90));
    return img;
}

TEST(SaveAsJpeg, QualityOneAndHundredDecodeBack) {
    mevotest::TempDir dir;
    const QImage picture = sample();
    int previousSize = 0;
    // Quality 1 runs first against previousSize 0, so the second pass requires the quality-100
    // file to be larger. Only at quality 100 is the channel error bounded, to 8.
    for (int quality : {1, 100}) {
        const QString path = dir.file(QString("q%1.jpg").arg(quality));
        ASSERT_TRUE(SaveAsJpeg(picture, path, quality));
        const DecodedPicture back = decodePictureFile(path);
        ASSERT_EQ(back.error, LoadError::None) << quality;
        EXPECT_EQ(back.image.size(), picture.size());
        const int difference = mevotest::maxChannelDifference(back.image, picture);
        EXPECT_LE(difference, quality == 100 ? 8 : 255) << quality;
        // Qt's reader agrees that it is a JPEG of that size.
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), picture.size());
        const int size = int(QFile(path).size());
        EXPECT_GT(size, previousSize) << "quality reaches the encoder";
        previousSize = size;
    }
}

// At high quality colour keeps full resolution: a thin red line on white does not tint
// its neighbours (with colour halved, the pixel beside the line turns pink).
TEST(SaveAsJpeg, RedLinesDoNotBleedAtHighQuality) {
    QImage picture = mevotest::solidImage(32, 32, Qt::white);
    QPainter(&picture).fillRect(15, 0, 1, 32, Qt::red);
    const QByteArray bytes = encodeJpeg(picture, 95);
    ASSERT_FALSE(bytes.isEmpty());
    const QImage back = decodePicture(bytes).image;
    // x = 17 lies two columns right of the line at 15. Its green must stay near white, and the
    // line itself must stay strongly red with little green.
    const QRgb beside = back.pixel(17, 16), line = back.pixel(15, 16);
    EXPECT_GE(qGreen(beside), 235);
    EXPECT_GE(qRed(line), 200);
    EXPECT_LE(qGreen(line), 60);
}

TEST(SaveAsJpeg, UnwritableTargetsFailAndLeaveNoFile) {
    mevotest::TempDir dir;
    EXPECT_FALSE(SaveAsJpeg(sample(), dir.file("no/such/folder/x.jpg"), 90));
    EXPECT_FALSE(SaveAsBmp24(sample(), dir.file("no/such/folder/x.bmp")));
    EXPECT_FALSE(QFile::exists(dir.file("no/such/folder/x.jpg")));
    // A failed save leaves an existing file as it was.
    const QString kept = dir.write("kept.jpg", "old contents");
    // A null QImage cannot be saved, so this case makes a save fail on a path that already exists.
    EXPECT_FALSE(SaveAsJpeg(QImage(), kept, 90));
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old contents");
}

TEST(SaveAsBmp24, WritesTwentyFourBitPixelsExactly) {
    mevotest::TempDir dir;
    // Rows are padded to four bytes: widths 5, 6, 7 and 8 give 15, 18, 21 and 24 pixel bytes,
    // padded to 16, 20, 24 and 24. A 5-wide file is therefore 54 + 16 × 3 = 102 bytes.
    for (int width : {5, 6, 7, 8}) { // every row padding
        QImage picture = mevotest::quadrantImage(width, 3);
        // All three channels differ, so swapping red and blue would show in the comparisons below.
        picture.setPixel(0, 0, qRgb(1, 2, 3));
        const QString path = dir.file(QString("w%1.bmp").arg(width));
        ASSERT_TRUE(SaveAsBmp24(picture, path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.size(), 54 + ((width * 3 + 3) / 4 * 4) * 3);
        EXPECT_EQ(quint8(bytes[28]), 24); // bits per pixel
        const DecodedPicture back = decodePicture(bytes);
        ASSERT_EQ(back.error, LoadError::None);
        EXPECT_EQ(mevotest::maxChannelDifference(back.image, picture), 0) << width;
        EXPECT_EQ(QImage(path).pixel(0, 0), qRgb(1, 2, 3)); // Qt reads it the same way
    }
}

} // namespace
