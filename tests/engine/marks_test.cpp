#include "engine/marks.h"

#include "engine_test_util.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QFontMetricsF>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace mevo;
using enginetest::inkBounds;
using enum MarkPosition;

const QRgb kWhite = qRgb(255, 255, 255);

TEST(MarkPositions, TablesOfBothMarks) {
    const QSizeF picture(600, 450), mark(100, 40), text(120, 12);
    const struct {
        MarkPosition index;
        QPointF image, text;
    } cases[] = {
        {BottomRight, {495, 405}, {475, 433}}, {BottomLeft, {5, 405}, {5, 433}}, {TopLeft, {5, 5}, {5, 5}},
        {TopRight, {495, 5}, {475, 5}},        {Centre, {250, 205}, {240, 219}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imageMarkPosition(c.index, picture, mark, 0.5, 0.25), c.image) << int(c.index);
        EXPECT_EQ(textMarkPosition(c.index, picture, text, 0.1, 0.9), c.text) << int(c.index);
    }
    // Custom: the picture watermark is centred on the fractions, the text starts there. A list
    // with nothing selected (-1) or an index past the list is drawn the same way.
    for (int index : {5, -1, 6, 99}) {
        const MarkPosition custom = markPositionFromIndex(index);
        EXPECT_EQ(imageMarkPosition(custom, picture, mark, 0.5, 0.25), QPointF(250, 92.5)) << index;
        EXPECT_EQ(textMarkPosition(custom, picture, text, 0.1, 0.9), QPointF(60, 405)) << index;
    }
    EXPECT_EQ(textMarkPosition(Custom, {300, 225}, text, 0.1, 0.9), QPointF(30, 202.5));
    // Larger than the picture: a negative corner.
    EXPECT_EQ(imageMarkPosition(BottomRight, picture, {700, 500}, 0, 0), QPointF(-105, -55));
}

class DrawMarksTest : public ::testing::Test {
protected:
    mevotest::TempDir dir;
    QImage surface = mevotest::solidImage(600, 450, Qt::white);
    RenderSettings settings;

    QString savePng(const QString& name, const QImage& image) {
        const QString path = dir.file(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    void useTextMark(const QString& text, MarkPosition position) {
        settings.textMarkOn = true;
        settings.textPosition = position;
        settings.textMarkStyle.Text = text;
        settings.textMarkStyle.Size = 12;
        settings.textMarkStyle.Font = QStringLiteral("DejaVu Sans");
        settings.textMarkStyle.Color = 0x000000FF; // red
    }

    // The text's line box as the stage measures it.
    QSizeF textBox(const QString& text) {
        QFont font(settings.textMarkStyle.Font);
        font.setPointSize(settings.textMarkStyle.Size);
        QImage probe(1, 1, QImage::Format_RGB32);
        probe.setDotsPerMeterX(3780);
        probe.setDotsPerMeterY(3780);
        const QFontMetricsF m(font, &probe);
        return {m.horizontalAdvance(text), m.height()};
    }
};

TEST_F(DrawMarksTest, PictureWatermarkAtItsPlaceAndOwnSize) {
    settings.MarkImagePath = savePng("mark.png", mevotest::solidImage(100, 40, Qt::red));
    settings.imageMarkOn = true;
    const struct {
        MarkPosition index;
        QRect ink;
    } cases[] = {
        {BottomRight, {495, 405, 100, 40}}, {TopLeft, {5, 5, 100, 40}}, {Centre, {250, 205, 100, 40}}};
    for (const auto& c : cases) {
        QImage img = surface;
        settings.imagePosition = c.index;
        EXPECT_TRUE(DrawMarks(img, settings).isEmpty());
        EXPECT_EQ(inkBounds(img, kWhite), c.ink) << int(c.index);
        EXPECT_EQ(img.pixel(c.ink.center()), QColor(Qt::red).rgb());
    }
    // Custom (0.5, 0.25): top-left at (250, 92.5); the half row is drawn at its fraction.
    settings.imagePosition = mevo::MarkPosition::Custom;
    settings.ImageMarkX = 0.5;
    settings.ImageMarkY = 0.25;
    QImage img = surface;
    DrawMarks(img, settings);
    EXPECT_EQ(inkBounds(img, kWhite), QRect(250, 92, 100, 41));
    EXPECT_NEAR(qGreen(img.pixel(300, 92)), 128, 20);  // half covered
    EXPECT_NEAR(qGreen(img.pixel(300, 132)), 128, 20); // half covered
    EXPECT_EQ(img.pixel(300, 110), QColor(Qt::red).rgb());
}

// One logo looks the same on a small and a large output: 10 % of each one's width.
TEST_F(DrawMarksTest, PictureWatermarkByShareOfTheWidth) {
    QImage logo(100, 40, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter(&logo).fillRect(0, 0, 50, 40, Qt::red); // the right half transparent
    settings.MarkImagePath = savePng("logo.png", logo);
    settings.imageMarkOn = true;
    settings.markWidthPercent = 10;
    const struct {
        QSize picture;
        QRect mark; // bottom right, 5 px from the edges
    } cases[] = {{{600, 450}, {535, 421, 60, 24}}, {{1600, 1200}, {1435, 1131, 160, 64}}};
    for (const auto& c : cases) {
        QImage img = mevotest::solidImage(c.picture.width(), c.picture.height(), Qt::white);
        EXPECT_TRUE(DrawMarks(img, settings).isEmpty());
        // The red left half, its edge to the transparent half smoothed.
        const QRect ink = inkBounds(img, kWhite, 8);
        EXPECT_EQ(ink.topLeft(), c.mark.topLeft()) << c.picture.width();
        EXPECT_EQ(ink.height(), c.mark.height()) << c.picture.width();
        EXPECT_NEAR(ink.width(), c.mark.width() / 2, 2) << c.picture.width();
        EXPECT_EQ(img.pixel(c.mark.left() + c.mark.width() / 4, c.mark.center().y()), QColor(Qt::red).rgb());
        EXPECT_EQ(img.pixel(c.mark.right() - 2, c.mark.center().y()), kWhite);
    }
    // 0: the watermark's own size, as without the setting.
    settings.markWidthPercent = 0;
    QImage img = surface;
    DrawMarks(img, settings);
    EXPECT_EQ(inkBounds(img, kWhite), QRect(495, 405, 50, 40));
}

TEST_F(DrawMarksTest, WatermarkTransparencyAndOversize) {
    QImage mark(700, 500, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    QPainter(&mark).fillRect(0, 250, 700, 250, Qt::blue); // lower half opaque
    settings.MarkImagePath = savePng("big.png", mark);
    settings.imageMarkOn = true;
    settings.imagePosition = mevo::MarkPosition::BottomRight; // corner (-105, -55): cut at the top and left
    DrawMarks(surface, settings);
    EXPECT_EQ(inkBounds(surface, kWhite), QRect(QPoint(0, 195), QPoint(594, 444)));
}

TEST_F(DrawMarksTest, TextAtItsPlaceInItsColour) {
    const QString text = QStringLiteral("Mevo图片");
    useTextMark(text, TopRight);
    const QSizeF box = textBox(text);
    DrawMarks(surface, settings);
    const QRect ink = inkBounds(surface, kWhite, 40);
    ASSERT_FALSE(ink.isEmpty());
    const QRectF expected(600 - box.width() - 5, 5, box.width(), box.height());
    EXPECT_TRUE(expected.adjusted(-1, -1, 1, 1).contains(QRectF(ink)))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GE(ink.right(), expected.right() - 4); // the text reaches to the margin
    EXPECT_GE(ink.width(), box.width() - 5);
    // Red ink: the strongest pixel is red, antialiased edges blend into the white.
    int reddest = 255;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            if (qRed(surface.pixel(x, y)) > 200)
                reddest = std::min(reddest, qGreen(surface.pixel(x, y)));
    EXPECT_LT(reddest, 40);
}

TEST_F(DrawMarksTest, CustomTextPositionFollowsThePictureSize) {
    useTextMark(QStringLiteral("HHHH"), Custom);
    settings.TextMarkX = 0.1;
    settings.TextMarkY = 0.9;
    for (const QSize size : {QSize(600, 450), QSize(300, 225)}) {
        QImage img = mevotest::solidImage(size.width(), size.height(), Qt::white);
        DrawMarks(img, settings);
        const QRect ink = inkBounds(img, kWhite, 40);
        const QPointF corner(size.width() * 0.1, size.height() * 0.9);
        EXPECT_NEAR(ink.left(), corner.x(), 3) << size.width();
        EXPECT_GE(ink.top(), corner.y() - 1) << size.width();
        EXPECT_LE(ink.bottom(), corner.y() + textBox("HHHH").height()) << size.width();
    }
}

TEST_F(DrawMarksTest, BorderIsStretchedOverThePicture) {
    QImage frame(80, 60, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 0, 0));
    p.drawRect(0, 0, 80, 4); // a 4-pixel frame: 30 pixels wide once stretched 7.5 times
    p.drawRect(0, 56, 80, 4);
    p.drawRect(0, 0, 4, 60);
    p.drawRect(76, 0, 4, 60);
    p.end();
    settings.BorderImagePath = savePng("frame.png", frame);
    EXPECT_TRUE(DrawMarks(surface, settings).isEmpty());
    for (const QPoint at : {QPoint(2, 2), QPoint(597, 447), QPoint(20, 225), QPoint(300, 440)})
        EXPECT_EQ(surface.pixel(at), qRgb(128, 0, 0)) << at.x() << "," << at.y();
    EXPECT_EQ(surface.pixel(300, 225), kWhite);
    EXPECT_EQ(surface.pixel(40, 40), kWhite);
}

TEST_F(DrawMarksTest, NothingToDrawAndFailures) {
    const QImage before = surface;
    // No border ("无边框" or a missing file), watermarks off, an empty text: untouched, silent.
    for (const QString& border : {QString(), QStringLiteral("无边框"), dir.file("missing.png")}) {
        settings.BorderImagePath = border;
        settings.MarkImagePath = dir.file("mark.png");
        settings.imageMarkOn = false;
        settings.textMarkOn = true;
        settings.textMarkStyle.Text.clear();
        EXPECT_TRUE(DrawMarks(surface, settings).isEmpty());
        EXPECT_EQ(surface, before);
    }
    // A watermark that cannot be read is reported; the text is still drawn.
    settings.imageMarkOn = true;
    useTextMark(QStringLiteral("ok"), TopLeft);
    const QStringList errors = DrawMarks(surface, settings);
    EXPECT_EQ(errors, QStringList{QStringLiteral("在添加图片水印时发生错误:(错误代码:0)。\r\n")});
    EXPECT_FALSE(inkBounds(surface, kWhite, 40).isEmpty());
}

} // namespace
