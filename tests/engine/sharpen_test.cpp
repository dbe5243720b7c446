#include "engine/sharpen.h"

#include "support/pictures.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

using mevo::Sharpen;
using mevo::sharpenSurface;

// A vertical edge from grey 100 to grey 160 at x = 20 in a 40 x 10 picture.
QImage edgePicture(QImage::Format format = QImage::Format_RGB32) {
    QImage img(40, 10, format);
    img.fill(QColor(100, 100, 100));
    QPainter(&img).fillRect(20, 0, 20, 10, QColor(160, 160, 160));
    return img;
}

TEST(Sharpen, RaisesContrastAtAnEdgeAndLeavesFlatAreasAlone) {
    int lastDark = 100, lastLight = 160;
    for (const Sharpen s : {Sharpen::Light, Sharpen::Normal, Sharpen::Strong}) {
        QImage img = edgePicture();
        ASSERT_TRUE(sharpenSurface(img, s));
        EXPECT_EQ(img.format(), QImage::Format_RGB32);
        // Each step stronger than the one before: the dark side darker, the light side lighter.
        const int dark = qRed(img.pixel(19, 5)), light = qRed(img.pixel(20, 5));
        EXPECT_LT(dark, lastDark) << int(s);
        EXPECT_GT(light, lastLight) << int(s);
        lastDark = dark, lastLight = light;
        // Symmetric about the edge, grey stays grey, opaque stays opaque.
        EXPECT_EQ(100 - dark, light - 160) << int(s);
        EXPECT_EQ(img.pixel(19, 5), qRgb(dark, dark, dark));
        // Away from the edge, and along the top and bottom rows, nothing moves.
        for (int x : {0, 5, 17, 22, 30, 39}) {
            EXPECT_EQ(img.pixel(x, 0), img.pixel(x, 5)) << x;
            EXPECT_EQ(img.pixel(x, 9), img.pixel(x, 5)) << x;
        }
        EXPECT_EQ(img.pixel(17, 5), qRgb(100, 100, 100));
        EXPECT_EQ(img.pixel(22, 5), qRgb(160, 160, 160));
    }
    // Normal: 0.75 of the detail. Along a straight edge the 3 x 3 blur is the 1 2 1 blur
    // across: at x = 19 (100 + 200 + 160) / 4 = 115, so 100 - 0.75 * 15 = 88.75 -> 89; at
    // x = 20 (100 + 320 + 160) / 4 = 145, so 160 + 0.75 * 15 = 171.25 -> 171.
    QImage img = edgePicture();
    sharpenSurface(img, Sharpen::Normal);
    EXPECT_EQ(img.pixel(19, 5), qRgb(89, 89, 89));
    EXPECT_EQ(img.pixel(20, 5), qRgb(171, 171, 171));

    // Held within 0..255: black and white stripes one pixel wide.
    QImage stripes(8, 4, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        QPainter(&stripes).fillRect(x, 0, 1, 4, x % 2 ? Qt::black : Qt::white);
    const QImage before = stripes;
    ASSERT_TRUE(sharpenSurface(stripes, Sharpen::Strong));
    EXPECT_EQ(stripes, before);

    // Pictures of one pixel, one row, one column.
    for (const QSize size : {QSize(1, 1), QSize(7, 1), QSize(1, 7)}) {
        QImage tiny = mevotest::solidImage(size.width(), size.height(), QColor(10, 20, 30));
        const QImage same = tiny;
        ASSERT_TRUE(sharpenSurface(tiny, Sharpen::Strong));
        EXPECT_EQ(tiny, same) << size.width() << "x" << size.height();
    }
}

TEST(Sharpen, TransparentPicturesKeepValidPixels) {
    // Opaque red beside fully transparent: the red is not pushed past its alpha, the
    // transparent side gains no colour, and the format is kept.
    QImage img(40, 10, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(20, 0, 20, 10, QColor(255, 0, 0, 200));
    ASSERT_TRUE(sharpenSurface(img, Sharpen::Strong));
    EXPECT_EQ(img.format(), QImage::Format_ARGB32);
    EXPECT_EQ(img.pixel(5, 5), qRgba(0, 0, 0, 0));
    EXPECT_EQ(img.pixel(30, 5), qRgba(255, 0, 0, 200));
    const QRgb edge = img.pixel(20, 5);
    EXPECT_GT(qAlpha(edge), 200); // the edge is crisper
    EXPECT_EQ(qRed(edge), 255);
    EXPECT_EQ(qGreen(edge), 0);
    EXPECT_EQ(qAlpha(img.pixel(19, 5)), 0); // held at 0, not below
}

} // namespace
