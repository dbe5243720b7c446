/*
 * Tests the pure geometry and text helpers of the preview: how a picture is fitted and centred in
 * the pane, how that rectangle is rounded to screen pixels, and the wording of the picture
 * information line.
 */
#include "preview/display_fit.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using mevo::fitDisplayRect;
using mevo::pictureInfoText;

namespace {

// The preview box as laid out: 8145 x 5430 twips.
const QSizeF kPane(543, 362);

// The scale is the smaller of pane size over picture size in each direction, capped at 1; for 1600
// x 800 it is min(543/1600, 362/800) = 0.339375, which gives 543 x 271.5, centred at top (362 -
// 271.5) / 2 = 45.25.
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
    // A zero width gives a null rectangle.
    EXPECT_TRUE(fitDisplayRect({0, 10}, kPane).isNull());
}

TEST(DisplayFit, ScreenGeometryRoundsTheEdges) {
    // Edges are rounded, not the size: 135.75 becomes 136 and the right edge 407.25 becomes 407,
    // so the width is 271; top 45.25 becomes 45 and bottom 316.75 becomes 317, so the height is
    // 272.
    EXPECT_EQ(mevo::onScreen({135.75, 0, 271.5, 362}), QRect(136, 0, 271, 362));
    EXPECT_EQ(mevo::onScreen({0, 45.25, 543, 271.5}), QRect(0, 45, 543, 272));
}

TEST(PictureInfo, NameSizeAndWholeKilobytes) {
    const QString hint = QStringLiteral("   双击文件名可全屏浏览。");
    // 1536000 bytes / 1024 = 1500K; the size is cut down to whole kilobytes, so 1023 bytes show as
    // 0K and 1024 as 1K.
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

} // namespace
