#include "engine/engine_test_util.h"
#include "engine/picture_decoder.h"
#include "preview/display_fit.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using mevo::fitDisplayRect;
using mevo::pictureInfoText;
using mevo::probePicture;

namespace {

// The preview box as laid out: 8145 x 5430 twips.
const QSizeF kPane(543, 362);

TEST(DisplayFit, NeverEnlargesAndCentres) {
    const struct {
        const char* label;
        QSizeF picture;
        QRectF expected;
    } cases[] = {
        {"smaller", {200, 100}, {171.5, 131, 200, 100}},
        {"wider", {1600, 800}, {0, 45.25, 543, 271.5}},
        {"taller", {600, 1200}, {181, 0, 181, 362}},
        {"same aspect, larger", {1200, 800}, {0, 0, 543, 362}},
        {"same aspect, smaller", {300, 200}, {121.5, 81, 300, 200}},
        {"turned 450 x 600", {450, 600}, {135.75, 0, 271.5, 362}},
        {"turned 200 x 300", {200, 300}, {171.5, 31, 200, 300}},
        {"exactly the pane", {543, 362}, {0, 0, 543, 362}},
    };
    for (const auto& c : cases) {
        const QRectF r = fitDisplayRect(c.picture, kPane);
        EXPECT_DOUBLE_EQ(r.left(), c.expected.left()) << c.label;
        EXPECT_DOUBLE_EQ(r.top(), c.expected.top()) << c.label;
        EXPECT_DOUBLE_EQ(r.width(), c.expected.width()) << c.label;
        EXPECT_DOUBLE_EQ(r.height(), c.expected.height()) << c.label;
    }
    EXPECT_TRUE(fitDisplayRect({0, 10}, kPane).isNull());
}

TEST(DisplayFit, ScreenGeometryRoundsTheEdges) {
    EXPECT_EQ(mevo::onScreen({135.75, 0, 271.5, 362}), QRect(136, 0, 271, 362));
    EXPECT_EQ(mevo::onScreen({0, 45.25, 543, 271.5}), QRect(0, 45, 543, 272));
}

TEST(PictureInfo, NameSizeAndWholeKilobytes) {
    const QString hint = QStringLiteral("   双击文件名可全屏浏览。");
    EXPECT_EQ(pictureInfoText(QStringLiteral("/pics/shop/800.jpg"), {800, 600}, 1536000),
              QStringLiteral("【图片信息】文件名:800.jpg  宽:800  高:600  大小:1500K") + hint);
    EXPECT_TRUE(
        pictureInfoText(QStringLiteral("/a/b.png"), {1, 1}, 1023).contains(QStringLiteral("大小:0K   ")));
    EXPECT_TRUE(
        pictureInfoText(QStringLiteral("/a/b.png"), {1, 1}, 1024).contains(QStringLiteral("大小:1K   ")));
    // An entry without "/" is its own name.
    EXPECT_TRUE(pictureInfoText(QStringLiteral("photo.jpg"), {1, 1}, 0)
                    .startsWith(QStringLiteral("【图片信息】文件名:photo.jpg  宽:")));
}

TEST(PictureProbe, ReadsSizeAndLengthOfEveryFormat) {
    mevotest::TempDir temp;
    for (const char* suffix : {"jpg", "png", "bmp", "gif"}) {
        const QString path = temp.file(QStringLiteral("p.") + QLatin1String(suffix));
        if (QLatin1String(suffix) == QLatin1String("gif")) {
            // Qt writes no GIF: a 1 x 1 one by hand.
            temp.write(QStringLiteral("p.gif"),
                       QByteArray::fromHex("47494638396101000100800000000000ffffff2c000000"
                                           "00010001000002024401003b"));
        } else {
            ASSERT_TRUE(mevotest::savePicture(mevotest::solidImage(37, 21, Qt::red), path));
        }
        const auto probe = probePicture(path);
        ASSERT_TRUE(probe.ok) << suffix;
        EXPECT_EQ(probe.bytes, QFile(path).size()) << suffix;
        EXPECT_EQ(probe.size, QLatin1String(suffix) == QLatin1String("gif") ? QSize(1, 1) : QSize(37, 21))
            << suffix;
    }
}

// A 1 x 1 frame on a 3000 x 10 screen: the picture made of it is the whole screen, and the
// probe must say so (Qt's reader reports the frame's size for such a file).
TEST(PictureProbe, GifReportsTheSizeThePictureIsMadeAt) {
    mevotest::TempDir temp;
    const QString path = temp.write(QStringLiteral("wide.gif"),
                                    QByteArray::fromHex("474946383961b80b0a00800000000000ffffff2c000000"
                                                        "00010001000002024401003b"));
    const auto probe = probePicture(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.size, QSize(3000, 10));
    EXPECT_EQ(mevo::decodePictureFile(path).image.size(), QSize(3000, 10));
}

TEST(PictureProbe, TurnedJpegReportsItsShownSize) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(mevotest::solidImage(40, 20, Qt::blue).save(&buffer, "JPEG"));
    mevotest::TempDir temp;
    // Orientation 6: the picture is shown turned a quarter clockwise.
    const QString path = temp.write(QStringLiteral("turned.jpg"), enginetest::withExifOrientation(jpeg, 6));
    EXPECT_EQ(probePicture(path).size, QSize(20, 40));
}

TEST(PictureProbe, RefusesWhatIsNoPicture) {
    mevotest::TempDir temp;
    const QString good = temp.file(QStringLiteral("good.jpg"));
    ASSERT_TRUE(mevotest::savePicture(mevotest::solidImage(30, 30, Qt::green), good));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const struct {
        const char* label;
        QString path;
    } cases[] = {
        {"text named .jpg", temp.write(QStringLiteral("text.jpg"), "this is text, not a picture")},
        {"empty file", temp.write(QStringLiteral("empty.png"), {})},
        {"JPEG cut in its header", temp.write(QStringLiteral("cut.jpg"), bytes.left(20))},
        {"missing file", temp.file(QStringLiteral("missing.jpg"))},
        {"a folder", temp.mkdir(QStringLiteral("folder.jpg"))},
        {"no path", QString()},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(probePicture(c.path).ok) << c.label;
}

} // namespace
