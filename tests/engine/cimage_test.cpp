/*
 * Tests Cimage, a buffer of four bytes per pixel that is loaded from and written back to QImage,
 * above all its in-place FastBlur. bufferOf fills the first three bytes of each pixel from one
 * list of values and the fourth with a pattern, and bruteForce computes the blur straight from its
 * definition, so FastBlur can be compared pixel by pixel and channel by channel. Further tests
 * cover flat colours, radii out of range, an empty buffer and copying a block out with OutPut.
 */
#include "engine/cimage.h"

#include "support/pictures.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using mevo::Cimage;

// A buffer whose blue, green and red bytes hold the given channel values and whose fourth
// bytes hold a pattern the blur must not touch.
Cimage bufferOf(int w, int h, const std::vector<int>& blue) {
    // A failed Create counts as a test failure, yet the buffer is still returned.
    Cimage c;
    EXPECT_TRUE(c.Create(w, h));
    for (int i = 0; i < w * h; ++i) {
        // Pixels are treated as packed four-byte groups with no row padding, matching WidthBytes
        // of 24 for a width of 6 below.
        uchar* p = c.DataPtr() + 4 * i;
        p[0] = uchar(blue[size_t(i)]);
        p[1] = uchar(255 - blue[size_t(i)]);
        p[2] = uchar(blue[size_t(i)] / 2);
        // Cast to uchar, 7 * i + 1 wraps at 256, giving a pattern that differs between
        // neighbouring pixels.
        p[3] = uchar(7 * i + 1);
    }
    return c;
}

// The blur as the definition states it: a rounded-down mean over the window inside the picture.
std::vector<int> bruteForce(int w, int h, const uchar* data, int channel, int r) {
    // Sums one channel over the square window of radius r clipped to the picture and divides by
    // the count inside, so pixels near an edge average fewer values.
    std::vector<int> out(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int s = 0, n = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx)
                    s += data[4 * (yy * w + xx) + channel], ++n;
            // Integer division rounds down, as the definition requires.
            out[size_t(y * w + x)] = s / n;
        }
    return out;
}

TEST(FastBlur, SmallCases) {
    // 3 x 3, radius 1: corners average 4 pixels, edges 6, the centre all 9; rounded down.
    Cimage c = bufferOf(3, 3, {0, 10, 20, 30, 40, 50, 60, 70, 81});
    ASSERT_TRUE(c.FastBlur(1));
    // For the 3 x 3 case: corner 80 / 4 = 20, top edge 150 / 6 = 25, centre 361 / 9 = 40.
    const int corner = (0 + 10 + 30 + 40) / 4, edge = (0 + 10 + 20 + 30 + 40 + 50) / 6;
    const int centre = (0 + 10 + 20 + 30 + 40 + 50 + 60 + 70 + 81) / 9;
    EXPECT_EQ(c.DataPtr()[0], corner);
    // Offset 4 is the first byte of pixel (1, 0) on the top edge; offset 16 is pixel 4, the
    // centre.
    EXPECT_EQ(c.DataPtr()[4], edge);
    EXPECT_EQ(c.DataPtr()[16], centre);
    // 3 x 1 holding 0, 10, 20: 5, 10, 15.
    Cimage line = bufferOf(3, 1, {0, 10, 20});
    ASSERT_TRUE(line.FastBlur(1));
    EXPECT_EQ(line.DataPtr()[0], 5);
    EXPECT_EQ(line.DataPtr()[4], 10);
    EXPECT_EQ(line.DataPtr()[8], 15);
}

TEST(FastBlur, MatchesTheDefinitionAndKeepsTheFourthByte) {
    std::mt19937 rng(7);
    // effective is the radius the blur must really apply: in these cases 0 and -7 act as 1, and
    // 501 acts as 500.
    for (const auto& [w, h, radius, effective] :
         std::vector<std::tuple<int, int, int, int>>{{17, 11, 2, 2},
                                                     {10, 10, 500, 500},
                                                     {31, 5, 0, 1},
                                                     {6, 23, -7, 1},
                                                     {40, 3, 501, 500},
                                                     {1, 1, 3, 3}}) {
        std::vector<int> values(size_t(w * h));
        for (int& v : values)
            v = int(rng() % 256);
        Cimage c = bufferOf(w, h, values);
        // A copy of the bytes before blurring, since FastBlur overwrites the buffer.
        const std::vector<uchar> before(c.DataPtr(), c.DataPtr() + 4 * w * h);
        ASSERT_TRUE(c.FastBlur(radius));
        for (int channel = 0; channel < 3; ++channel) {
            const std::vector<int> want = bruteForce(w, h, before.data(), channel, effective);
            for (int i = 0; i < w * h; ++i)
                ASSERT_EQ(c.DataPtr()[4 * i + channel], want[size_t(i)])
                    << w << "x" << h << " r " << radius << " channel " << channel << " pixel " << i;
        }
        // The fourth byte of every pixel must come through the blur unchanged.
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(c.DataPtr()[4 * i + 3], before[size_t(4 * i + 3)]);
    }
}

TEST(FastBlur, OneColourStaysAndAWholeWindowGivesTheMean) {
    Cimage flat;
    ASSERT_TRUE(flat.LoadFromSurface(mevotest::solidImage(50, 30, QColor(9, 130, 251))));
    // The same buffer is blurred again for each radius; that is harmless because a flat colour
    // must stay exactly the same.
    for (int r : {1, 4, 29, 500}) {
        ASSERT_TRUE(flat.FastBlur(r));
        QImage out(50, 30, QImage::Format_RGB32);
        ASSERT_TRUE(flat.OutPut(out));
        EXPECT_EQ(mevotest::maxChannelDifference(out, mevotest::solidImage(50, 30, QColor(9, 130, 251))), 0)
            << r;
    }
    // Radius 500 on 10 x 10: every pixel becomes the mean of the whole picture, rounded down.
    std::vector<int> values(100);
    int sum = 0;
    for (int i = 0; i < 100; ++i)
        sum += values[size_t(i)] = (i * 37) % 256;
    Cimage c = bufferOf(10, 10, values);
    ASSERT_TRUE(c.FastBlur(500));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(c.DataPtr()[4 * i], sum / 100);
}

TEST(Cimage, EmptyImageAndOutPut) {
    Cimage empty;
    QImage target = mevotest::solidImage(4, 4, Qt::white);
    // An empty Cimage refuses both the blur and the output.
    EXPECT_FALSE(empty.FastBlur(3));
    EXPECT_FALSE(empty.OutPut(target));

    Cimage c;
    ASSERT_TRUE(c.LoadFromSurface(mevotest::quadrantImage(6, 4)));
    EXPECT_EQ(c.Width(), 6);
    EXPECT_EQ(c.Height(), 4);
    // Six pixels of four bytes each, with no padding.
    EXPECT_EQ(c.WidthBytes(), 24);
    QImage whole = mevotest::solidImage(6, 4, Qt::white);
    ASSERT_TRUE(c.OutPut(whole)); // 0 x 0 stands for the whole image
    EXPECT_EQ(mevotest::maxChannelDifference(whole, mevotest::quadrantImage(6, 4)), 0);
    // A block: the top-right 2 x 2 (green) copied to (1, 1), clipped at the destination's edge.
    QImage part = mevotest::solidImage(3, 3, Qt::white);
    ASSERT_TRUE(c.OutPut(part, 1, 1, 3, 3, 3, 0));
    EXPECT_EQ(part.pixel(0, 0), QColor(Qt::white).rgb());
    EXPECT_EQ(part.pixel(1, 1), QColor(Qt::green).rgb());
    EXPECT_EQ(part.pixel(2, 2), QColor(Qt::green).rgb());
    // Placing the block at (5, 5) lies outside the 3 x 3 destination, so OutPut returns false.
    EXPECT_FALSE(c.OutPut(part, 5, 5));
}

} // namespace
