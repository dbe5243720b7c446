/*
 * Drives renderPicture on pictures saved to a temporary directory and checks its stages one by
 * one: how unreadable sources fail, default scaling, the order of the stages, the limits on blur
 * and adjust amounts, a missing watermark, canvas fitting, transparency, sharpening, and agreement
 * between threads. Each test sets fields on the fixture's RenderSettings and saves its sources
 * with save(). It then renders and compares sizes, formats and exact pixels. Every test starts
 * with fresh settings and a fresh directory, while later calls within one test still see the
 * fields set earlier in it.
 */
#include "engine/cimage.h"
#include "engine/colors.h"
#include "engine/pipeline.h"

#include "engine_test_util.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>
#include <gtest/gtest.h>

namespace {

using namespace mevo;
using enginetest::inkBounds;

// Each test gets its own temporary directory and default RenderSettings, so nothing set in one
// test reaches another.
class PipelineTest : public ::testing::Test {
protected:
    mevotest::TempDir dir;
    RenderSettings settings;

    // Saves at quality 95 and records a failure without stopping, then returns the path either
    // way, so the render that follows reports its own error.
    QString save(const QString& name, const QImage& image) {
        const QString path = dir.file(name);
        EXPECT_TRUE(mevotest::savePicture(image, path, 95));
        return path;
    }
};

// A border and a text mark are switched on so that a load failure that still painted the marks
// would show up as a non-null image.
TEST_F(PipelineTest, UnreadableSourceIsAFailureWithoutAPicture) {
    settings.BorderImagePath = save("frame.png", mevotest::solidImage(10, 10, Qt::red));
    settings.textMarkOn = true;
    settings.textMarkStyle.Text = QStringLiteral("mark");
    // The cases are a missing file, a text file, and a JPEG cut off after four header bytes. The
    // last has no fixed line, so only the framing of its message is checked.
    const struct {
        QString path;
        const char* line;
    } cases[] = {
        {dir.file("gone.jpg"), "在处理图片时发生错误:(错误代码:1)文件不存在。\r\n"},
        {dir.write("notes.jpg", "not a picture"),
         "在处理图片时发生错误:(错误代码:3)不是可识别的图片格式。\r\n"},
        {dir.write("cut.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4)), nullptr},
    };
    for (const auto& c : cases) {
        const RenderResult r = renderPicture(c.path, settings);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.image.isNull()) << "no blank picture carrying the marks";
        ASSERT_EQ(r.errorLines.size(), 1);
        // Each error line is the source path, a fixed prefix, an error code and a message, ending
        // in a full stop and CRLF. The status text has its own prefix and no CRLF.
        EXPECT_TRUE(r.errorLines[0].startsWith(c.path + QStringLiteral("在处理图片时发生错误:(错误代码:")));
        EXPECT_TRUE(r.errorLines[0].endsWith(QStringLiteral("。\r\n")));
        EXPECT_TRUE(r.statusText.startsWith(QStringLiteral("【错误提示】在处理图片时发生错误:(错误代码:")));
        EXPECT_TRUE(r.statusText.endsWith(QStringLiteral("。")));
        if (c.line) {
            EXPECT_EQ(r.errorLines[0], c.path + QString::fromUtf8(c.line));
        }
    }
}

TEST_F(PipelineTest, PlainSettingsGiveTheScaledSource) {
    const QString path = save("plain.png", mevotest::quadrantImage(1024, 768));
    const RenderResult r = renderPicture(path, settings); // 600 wide, nothing else
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.errorLines.isEmpty());
    EXPECT_TRUE(r.statusText.isEmpty());
    // 1024 x 768 scaled to width 600 keeps its ratio: 768 * 600 / 1024 = 450.
    EXPECT_EQ(r.image.size(), QSize(600, 450));
    EXPECT_EQ(r.image.format(), QImage::Format_RGB32);
    // Pixel (100, 100) lies inside the 300 x 225 top-left quarter.
    EXPECT_EQ(r.image.pixel(100, 100), QColor(Qt::red).rgb());
}

// 400 x 200 is fitted to 200 x 100, has its colours changed, is turned clockwise to 100 x 200, and
// is then marked. Finding the mark in the final corner shows that marking comes after the turn.
TEST_F(PipelineTest, StagesRunInOrder) {
    const QString path = save("order.png", mevotest::quadrantImage(400, 200));
    settings.size = mevo::TargetSize{200, 0};
    settings.ColorMode = RemoveRed;
    settings.RotateMode = 2;
    settings.MarkImagePath = save("mark.png", mevotest::solidImage(10, 10, Qt::black));
    settings.imageMarkOn = true;
    settings.imagePosition = mevo::MarkPosition::BottomRight;
    const RenderResult r = renderPicture(path, settings);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.image.size(), QSize(100, 200)); // fitted 200 x 100, then turned
    // Red (top-left) lost its red and went to the top-right; the bottom half (green and
    // yellow) is all green now, with the mark in its bottom-right corner.
    EXPECT_EQ(r.image.pixel(90, 20), qRgb(0, 0, 0));
    EXPECT_EQ(r.image.pixel(20, 20), QColor(Qt::blue).rgb());
    // The crop is the bottom 100 x 50. A mark at (85, 35) leaves 100 - 85 - 10 = 5 pixels to the
    // right and 50 - 35 - 10 = 5 below.
    EXPECT_EQ(inkBounds(r.image.copy(0, 150, 100, 50), qRgb(0, 255, 0)), QRect(85, 35, 10, 10));
}

TEST_F(PipelineTest, BlurAmountIsLimited) {
    // One-pixel black and white columns, so any amount of blur changes them.
    QImage stripes(40, 20, QImage::Format_RGB32);
    for (int x = 0; x < 40; ++x)
        QPainter(&stripes).fillRect(x, 0, 1, 20, x % 2 ? Qt::black : Qt::white);
    const QString path = save("stripes.png", stripes);
    settings.size = mevo::TargetSize{40, 0};
    auto blurred = [&](int amount) {
        settings.BlurAmount = amount;
        return renderPicture(path, settings).image;
    };
    auto expected = [&](int radius) {
        Cimage c;
        c.LoadFromSurface(stripes);
        c.FastBlur(radius);
        QImage out(40, 20, QImage::Format_RGB32);
        c.OutPut(out);
        return out;
    };
    // Out-of-range amounts are clamped: -3 acts as 1 and 900 as 500, matching Cimage's FastBlur
    // run directly, and 0 leaves the picture untouched.
    EXPECT_EQ(blurred(-3), expected(1));
    EXPECT_EQ(blurred(900), expected(500));
    EXPECT_EQ(blurred(0), stripes);
}

TEST_F(PipelineTest, AmountOutsideSixteenBitsSkipsTheColours) {
    const QString path = save("grey.png", mevotest::solidImage(10, 10, QColor(100, 100, 100)));
    settings.size = mevo::TargetSize{10, 0};
    settings.ColorMode = Brighten;
    // 70000 does not fit in 16 bits, so the colour stage is skipped and grey 100 stays. The
    // in-range 150 brightens it to 159.
    settings.AdjustAmount = 70000;
    EXPECT_EQ(renderPicture(path, settings).image.pixel(5, 5), qRgb(100, 100, 100));
    settings.AdjustAmount = 150;
    EXPECT_EQ(renderPicture(path, settings).image.pixel(5, 5), qRgb(159, 159, 159));
}

TEST_F(PipelineTest, MissingWatermarkIsReportedButThePictureIsMade) {
    const QString path = save("w.png", mevotest::solidImage(50, 50, Qt::gray));
    settings.MarkImagePath = dir.file("nowhere.png");
    settings.imageMarkOn = true;
    const RenderResult r = renderPicture(path, settings);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.image.isNull());
    // The line carries error code 0 and no source path in front, and the picture is still made.
    EXPECT_EQ(r.errorLines, QStringList{QStringLiteral("在添加图片水印时发生错误:(错误代码:0)。\r\n")});
}

// Every pixel of `area` is `color`.
bool allOf(const QImage& image, const QRect& area, QRgb color) {
    // Bounds are inclusive: right() and bottom() equal left + width - 1 and top + height - 1.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != color)
                return false;
    return true;
}

// 4000 x 3000 fitted into 800 x 800 becomes 800 x 600, leaving bars of (800 - 600) / 2 = 100 rows,
// white by default.
TEST_F(PipelineTest, CanvasCentresThePictureBetweenBarsOfItsColour) {
    const QRgb red = qRgb(200, 30, 40);
    const QString big = save("big.png", mevotest::solidImage(4000, 3000, QColor(red)));
    settings.fit = FitMode::Canvas;
    settings.size = TargetSize{800, 800};
    RenderResult r = renderPicture(big, settings);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.image.size(), QSize(800, 800));
    EXPECT_EQ(r.image.format(), QImage::Format_RGB32);
    EXPECT_TRUE(allOf(r.image, {0, 0, 800, 100}, qRgb(255, 255, 255)));
    EXPECT_TRUE(allOf(r.image, {0, 100, 800, 600}, red)); // 800 x 600 at y = 100
    EXPECT_TRUE(allOf(r.image, {0, 700, 800, 100}, qRgb(255, 255, 255)));

    // Another colour, a small picture centred unscaled, and the picture watermark placed by
    // the canvas's corner, not the picture's.
    const QRgb canvas = qRgb(0x33, 0x66, 0x99);
    settings.canvasColor = canvas;
    // neverEnlarge keeps 300 x 200 at its own size, centred at ((800 - 300) / 2, (800 - 200) / 2)
    // = (250, 300). The 10 x 10 mark sits 5 pixels from the canvas corner, at 785.
    settings.neverEnlarge = true;
    settings.MarkImagePath = save("mark.png", mevotest::solidImage(10, 10, Qt::black));
    settings.imageMarkOn = true;
    r = renderPicture(save("small.png", mevotest::solidImage(300, 200, QColor(red))), settings);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.image.size(), QSize(800, 800));
    // The bounds against the canvas colour are exactly the picture and the mark, so no other pixel
    // differs from the bars.
    EXPECT_EQ(inkBounds(r.image, canvas), QRect(250, 300, 300, 200) | QRect(785, 785, 10, 10));
    EXPECT_TRUE(allOf(r.image, {250, 300, 300, 200}, red));
    EXPECT_TRUE(allOf(r.image, {785, 785, 10, 10}, qRgb(0, 0, 0)));

    // The border is stretched over the whole canvas.
    QImage frame(100, 100, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    QPainter(&frame).fillRect(0, 0, 100, 5, Qt::green); // the top 5 %
    settings.imageMarkOn = false;
    // canvasColor and neverEnlarge are still set from above, and the big picture shrinks to 800 x
    // 600 again.
    settings.BorderImagePath = save("frame.png", frame);
    r = renderPicture(big, settings);
    ASSERT_TRUE(r.ok);
    // 5 of 100 rows make 40 of 800, their lower edge smoothed.
    EXPECT_TRUE(allOf(r.image, {0, 0, 800, 30}, QColor(Qt::green).rgb()));
    // Rows 30 to 49 are left unchecked for the smoothed edge. Rows 50 to 99 show the canvas colour
    // through the frame's transparent part.
    EXPECT_TRUE(allOf(r.image, {0, 50, 800, 50}, canvas));
    EXPECT_TRUE(allOf(r.image, {0, 100, 800, 600}, red));
}

// A 200 x 100 picture with its left half transparent goes on a 200 x 200 canvas: the picture fills
// rows 50 to 149 and the bars lie above and below.
TEST_F(PipelineTest, CanvasTakesThePlaceOfTransparencyAndKeepsItsColourThroughTheEffects) {
    QImage cutOut(200, 100, QImage::Format_ARGB32);
    cutOut.fill(Qt::transparent);
    QPainter(&cutOut).fillRect(100, 0, 100, 100, QColor(200, 100, 50));
    settings.fit = FitMode::Canvas;
    settings.size = TargetSize{200, 200};
    settings.canvasColor = qRgb(0, 0, 255);
    settings.ColorMode = RemoveBlue; // the canvas is put down after the colours
    const RenderResult r = renderPicture(save("cut.png", cutOut), settings);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image.format(), QImage::Format_RGB32);
    // RemoveBlue leaves the canvas blue intact, which shows the canvas is laid after the colour
    // stage, while the picture's own (200, 100, 50) loses its blue.
    EXPECT_EQ(r.image.pixel(100, 10), qRgb(0, 0, 255));   // a bar
    EXPECT_EQ(r.image.pixel(50, 100), qRgb(0, 0, 255));   // the transparent half
    EXPECT_EQ(r.image.pixel(150, 100), qRgb(200, 100, 0)); // the opaque half, blue removed
}

// A transparent source with keepTransparency: colours, blur, turn and marks keep the alpha
// channel, and blurred edges keep their colour instead of fading to black or white.
TEST_F(PipelineTest, TransparencyIsKeptThroughEveryStage) {
    QImage cutOut(200, 100, QImage::Format_ARGB32);
    cutOut.fill(Qt::transparent);
    QPainter(&cutOut).fillRect(100, 0, 100, 100, QColor(200, 100, 50));
    const QString path = save("cut.png", cutOut);
    // Width 200 keeps the size, so the turn gives 100 x 200 with the seam between the halves at
    // row 100.
    settings.size = TargetSize{200, 0};
    settings.keepTransparency = true;
    settings.ColorMode = RemoveBlue;
    settings.BlurAmount = 3;
    settings.RotateMode = 2; // clockwise: the transparent left half goes to the top
    settings.MarkImagePath = save("mark.png", mevotest::solidImage(10, 10, Qt::black));
    settings.imageMarkOn = true;
    settings.imagePosition = MarkPosition::TopLeft;
    const RenderResult r = renderPicture(path, settings);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.image.size(), QSize(100, 200));
    EXPECT_EQ(r.image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(r.image.pixel(50, 50)), 0);
    EXPECT_EQ(r.image.pixel(50, 150), qRgba(200, 100, 0, 255));
    EXPECT_EQ(r.image.pixel(10, 10), qRgba(0, 0, 0, 255)); // the mark on the transparent part
    // Around the seam the blur gives partial alpha, while red and green stay within 3 of the
    // opaque colour and blue stays near 0.
    for (int y = 97; y <= 102; ++y) {                       // the blurred edge
        const QRgb p = r.image.pixel(50, y);
        EXPECT_GT(qAlpha(p), 0) << y;
        EXPECT_LT(qAlpha(p), 255) << y;
        EXPECT_NEAR(qRed(p), 200, 3) << y;
        EXPECT_NEAR(qGreen(p), 100, 3) << y;
        EXPECT_LE(qBlue(p), 3) << y;
    }

    // Reduced by a box factor and resampled: the alpha is kept and half-transparent red
    // stays red rather than turning pink.
    QImage veil(2000, 1000, QImage::Format_ARGB32);
    // 2000 x 1000 is reduced to 200 x 100, a factor of 10, and strong sharpening is applied. Alpha
    // 128 must survive within 1, with red at 255 and green at 0.
    veil.fill(Qt::transparent);
    QPainter(&veil).fillRect(1000, 0, 1000, 1000, QColor(255, 0, 0, 128));
    RenderSettings plain;
    plain.size = TargetSize{200, 0};
    plain.keepTransparency = true;
    plain.sharpen = Sharpen::Strong;
    const RenderResult reduced = renderPicture(save("veil.png", veil), plain);
    ASSERT_TRUE(reduced.ok);
    EXPECT_EQ(reduced.image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(reduced.image.pixel(50, 50)), 0);
    const QRgb half = reduced.image.pixel(150, 50);
    EXPECT_NEAR(qAlpha(half), 128, 1);
    EXPECT_EQ(qRed(half), 255);
    EXPECT_EQ(qGreen(half), 0);

    // Without keepTransparency it is put on white, as always; an opaque source stays opaque.
    plain.keepTransparency = false;
    // Without keepTransparency the output is RGB32. With it, an opaque source still gives RGB32,
    // so an alpha channel appears only where the source has some transparency.
    EXPECT_EQ(renderPicture(save("veil2.png", veil), plain).image.format(), QImage::Format_RGB32);
    plain.keepTransparency = true;
    EXPECT_EQ(renderPicture(save("grey.png", mevotest::solidImage(400, 200, Qt::gray)), plain).image.format(),
              QImage::Format_RGB32);
}

// Sharpening runs only on a picture the fit made smaller, and before the marks: a mark on a
// flat picture has no halo.
TEST_F(PipelineTest, SharpeningOnlyAfterAReductionAndBeforeTheMarks) {
    QImage edge(1200, 600, QImage::Format_RGB32);
    // A vertical edge between grey 100 and 160 at column 600 gives sharpening something to change.
    edge.fill(qRgb(100, 100, 100));
    QPainter(&edge).fillRect(600, 0, 600, 600, QColor(160, 160, 160));
    const QString path = save("edge.png", edge);
    const auto render = [&](qint64 width, Sharpen sharpen) {
        settings.size = TargetSize{width, 0};
        settings.sharpen = sharpen;
        return renderPicture(path, settings).image;
    };
    // At width 600 the picture was halved, so sharpening shows. At 1200 and 2400 it was not
    // reduced, and the output equals the unsharpened one.
    EXPECT_NE(render(600, Sharpen::Normal), render(600, Sharpen::Off));
    EXPECT_EQ(render(1200, Sharpen::Strong), render(1200, Sharpen::Off)); // unscaled
    EXPECT_EQ(render(2400, Sharpen::Strong), render(2400, Sharpen::Off)); // enlarged

    settings.MarkImagePath = save("mark.png", mevotest::solidImage(10, 10, Qt::black));
    settings.imageMarkOn = true;
    settings.imagePosition = MarkPosition::TopLeft;
    const QImage marked = render(600, Sharpen::Strong);
    EXPECT_TRUE(allOf(marked, {5, 5, 10, 10}, qRgb(0, 0, 0)));
    // The edge falls at column 300 of the 600-wide output, outside the 200 x 200 corner, so that
    // corner is flat grey and any halo around the mark would widen these bounds.
    EXPECT_EQ(inkBounds(marked.copy(0, 0, 200, 200), qRgb(100, 100, 100)), QRect(5, 5, 10, 10));
}

// The batch renders on worker threads: concurrent calls give the same pictures as one alone.
TEST_F(PipelineTest, ConcurrentCallsAgree) {
    QList<QString> paths;
    for (int i = 0; i < 6; ++i) {
        // Widths run from 900 to 1085 and each square differs by one pixel of width, so no two
        // outputs are alike.
        QImage img = mevotest::quadrantImage(900 + 37 * i, 700);
        QPainter(&img).fillRect(100, 100, 50 + i, 50, Qt::magenta);
        paths << save(QString("p%1.jpg").arg(i), img);
    }
    settings.ColorMode = MoreContrast;
    settings.AdjustAmount = 60;
    settings.BlurAmount = 2;
    settings.RotateMode = 4;
    settings.BorderImagePath = save("border.png", mevotest::solidImage(30, 30, Qt::darkGreen));
    settings.textMarkOn = true;
    settings.textMarkStyle.Text = QStringLiteral("Mevo图片批处理");
    settings.textMarkStyle.Font = QStringLiteral("DejaVu Sans");
    QList<QImage> alone;
    for (const QString& p : paths)
        alone << renderPicture(p, settings).image;
    // A single const copy is read by all workers at once.
    const RenderSettings shared = settings;
    // blockingMapped returns results in the order of paths, so index i is compared with the lone
    // render of the same file. Three rounds give the scheduling more chances to differ.
    for (int round = 0; round < 3; ++round) {
        const QList<QImage> together = QtConcurrent::blockingMapped(
            paths, [&shared](const QString& p) { return renderPicture(p, shared).image; });
        ASSERT_EQ(together.size(), alone.size());
        for (int i = 0; i < alone.size(); ++i)
            EXPECT_EQ(together[i], alone[i]) << i;
    }
}

} // namespace
