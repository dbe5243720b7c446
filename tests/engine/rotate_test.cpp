/*
 * Checks RotateSurface on QImages: the exact pixel mapping and result size of each mode, on a
 * picture whose every pixel differs from the rest. It also checks which way the two mirror modes
 * flip a quadrant picture, that four clockwise turns give the source back, and that every mode 0
 * to 7 leaves a 1 x 1 picture unchanged.
 */
#include "engine/rotate.h"

#include "support/pictures.h"

#include <gtest/gtest.h>

namespace {

using namespace mevo;

// A 600 x 450 picture whose every pixel is distinct: red = x, green = y (both modulo 256,
// plus the high bits in blue).
QImage numbered(int w, int h) {
    // Format_RGB32 keeps alpha fixed, so pixel comparisons depend only on the three colour
    // channels.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x >> 8) << 4 | (y >> 8)));
    return img;
}

TEST(RotateSurface, PixelMappingsOfTheTable) {
    const int W = 600, H = 450;
    const QImage source = numbered(W, H);
    const struct {
        int mode;
        QSize size;
        // Each lambda gives where a source pixel must land, so the loop walks the source and
        // checks every destination.
        std::function<QPoint(int, int)> to;
    } cases[] = {
        {RotateClockwise, {H, W}, [&](int x, int y) { return QPoint(H - 1 - y, x); }},
        {RotateCounterClockwise, {H, W}, [&](int x, int y) { return QPoint(y, W - 1 - x); }},
        {RotateHalfTurn, {W, H}, [&](int x, int y) { return QPoint(W - 1 - x, H - 1 - y); }},
        {MirrorRows, {W, H}, [&](int x, int y) { return QPoint(x, H - 1 - y); }},
        {MirrorColumns, {W, H}, [&](int x, int y) { return QPoint(W - 1 - x, y); }},
    };
    for (const auto& c : cases) {
        // QImage copies share data until written, so rotating the copy leaves source intact for
        // the comparisons.
        QImage img = source;
        ASSERT_TRUE(RotateSurface(img, c.mode));
        ASSERT_EQ(img.size(), c.size) << c.mode;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(img.pixel(c.to(x, y)), source.pixel(x, y))
                    << "mode " << c.mode << " at " << x << "," << y;
    }
    // The named examples: top-left to (449, 0) clockwise, (0, 599) counter-clockwise.
    QImage cw = source, ccw = source;
    RotateSurface(cw, RotateClockwise);
    RotateSurface(ccw, RotateCounterClockwise);
    EXPECT_EQ(cw.pixel(449, 0), source.pixel(0, 0));
    EXPECT_EQ(cw.pixel(0, 0), source.pixel(0, 449));
    EXPECT_EQ(ccw.pixel(0, 599), source.pixel(0, 0));
    EXPECT_EQ(ccw.pixel(0, 0), source.pixel(599, 0));
}

TEST(RotateSurface, NamesOfTheMirrorsAndIdentities) {
    // "水平镜像" (5) puts the top (red, green) at the bottom; "垂直镜像" (6) swaps left and right.
    QImage rows = mevotest::quadrantImage(20, 10), columns = rows;
    RotateSurface(rows, MirrorRows);
    RotateSurface(columns, MirrorColumns);
    EXPECT_EQ(rows.pixel(0, 9), QColor(Qt::red).rgb());
    EXPECT_EQ(columns.pixel(19, 0), QColor(Qt::red).rgb());

    const QImage source = numbered(37, 23);
    QImage img = source;
    // Four quarter turns clockwise must reproduce the source exactly, pixel for pixel.
    for (int i = 0; i < 4; ++i)
        RotateSurface(img, RotateClockwise);
    EXPECT_EQ(img, source);
    // Modes 0 to 7 are tried, not only the named ones above. Each must report success on a 1 x 1
    // picture and leave its single pixel unchanged.
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
        QImage one = mevotest::solidImage(1, 1, QColor(1, 2, 3));
        ASSERT_TRUE(RotateSurface(one, mode));
        EXPECT_EQ(one, mevotest::solidImage(1, 1, QColor(1, 2, 3))) << mode;
    }
}

} // namespace
