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

class PipelineTest : public ::testing::Test {
protected:
    mevotest::TempDir dir;
    RenderSettings settings;

    QString save(const QString& name, const QImage& image) {
        const QString path = dir.file(name);
        EXPECT_TRUE(mevotest::savePicture(image, path, 95));
        return path;
    }
};

TEST_F(PipelineTest, UnreadableSourceIsAFailureWithoutAPicture) {
    settings.BorderImagePath = save("frame.png", mevotest::solidImage(10, 10, Qt::red));
    settings.textMarkOn = true;
    settings.textMarkStyle.Text = QStringLiteral("mark");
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
    EXPECT_EQ(r.image.size(), QSize(600, 450));
    EXPECT_EQ(r.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(r.image.pixel(100, 100), QColor(Qt::red).rgb());
}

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
    EXPECT_EQ(inkBounds(r.image.copy(0, 150, 100, 50), qRgb(0, 255, 0)), QRect(85, 35, 10, 10));
}

TEST_F(PipelineTest, BlurAmountIsLimited) {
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
    EXPECT_EQ(blurred(-3), expected(1));
    EXPECT_EQ(blurred(900), expected(500));
    EXPECT_EQ(blurred(0), stripes);
}

TEST_F(PipelineTest, AmountOutsideSixteenBitsSkipsTheColours) {
    const QString path = save("grey.png", mevotest::solidImage(10, 10, QColor(100, 100, 100)));
    settings.size = mevo::TargetSize{10, 0};
    settings.ColorMode = Brighten;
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
    EXPECT_EQ(r.errorLines, QStringList{QStringLiteral("在添加图片水印时发生错误:(错误代码:0)。\r\n")});
}

// The batch renders on worker threads: concurrent calls give the same pictures as one alone.
TEST_F(PipelineTest, ConcurrentCallsAgree) {
    QList<QString> paths;
    for (int i = 0; i < 6; ++i) {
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
    const RenderSettings shared = settings;
    for (int round = 0; round < 3; ++round) {
        const QList<QImage> together = QtConcurrent::blockingMapped(
            paths, [&shared](const QString& p) { return renderPicture(p, shared).image; });
        ASSERT_EQ(together.size(), alone.size());
        for (int i = 0; i < alone.size(); ++i)
            EXPECT_EQ(together[i], alone[i]) << i;
    }
}

} // namespace
