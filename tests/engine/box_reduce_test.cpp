#include "engine/loadfit.h"
#include "engine/picture_decoder.h"
#include "engine/resample.h"
#include "engine_test_util.h"

#include "support/pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(BoxReduce, AveragesBlocksAndTheNarrowerEdgeBlocks) {
    // 5 x 3 grey levels, reduced by 2: blocks of 2x2, 1x2 (right), 2x1 (bottom), 1x1 (corner).
    const int levels[3][5] = {{0, 10, 20, 30, 40}, {50, 60, 70, 80, 90}, {100, 110, 120, 130, 140}};
    QImage image(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgb(levels[y][x], 255 - levels[y][x], 7));
    const QImage reduced = mevo::boxReduceOnWhite(image, 2);
    ASSERT_EQ(reduced.size(), QSize(3, 2));
    EXPECT_EQ(reduced.format(), QImage::Format_RGB32);
    const int expected[2][3] = {{30, 50, 65}, {105, 125, 140}}; // (0+10+50+60)/4 = 30, (40+90)/2 = 65
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(reduced.pixel(x, y), qRgb(expected[y][x], 255 - expected[y][x], 7)) << x << "," << y;
        }
    // Factor 1 keeps every pixel.
    EXPECT_EQ(mevotest::maxChannelDifference(mevo::boxReduceOnWhite(image, 1), image), 0);
}

TEST(BoxReduce, PutsTransparentPixelsOnWhiteBeforeAveraging) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));     // fully transparent black: white
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));   // opaque black
    image.setPixel(0, 1, qRgba(255, 0, 0, 255)); // opaque red
    image.setPixel(1, 1, qRgba(0, 0, 255, 128)); // half blue: (127, 127, 255)
    const QImage reduced = mevo::boxReduceOnWhite(image, 2);
    ASSERT_EQ(reduced.size(), QSize(1, 1));
    // red (255 + 0 + 255 + 127) / 4, green (255 + 0 + 0 + 127) / 4, blue (255 + 0 + 0 + 255) / 4
    EXPECT_EQ(reduced.pixel(0, 0), qRgb(159, 96, 128));
}

TEST(BoxReduce, FactorLeavesTwiceTheTarget) {
    const struct {
        QSize decoded, target;
        int factor;
    } cases[] = {
        {{2560, 1600}, {600, 375}, 2}, {{2880, 2160}, {600, 450}, 2}, {{1920, 1200}, {600, 375}, 1},
        {{6000, 100}, {600, 10}, 5},   {{4000, 3000}, {100, 75}, 20}, {{100, 100}, {600, 600}, 1},
        {{100, 100}, {0, 0}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mevo::boxFactor(c.decoded, c.target), c.factor)
            << c.decoded.width() << " to " << c.target.width();
}

// A PNG several times the target goes through the reduction; the result must stay where a
// full-size resample puts it, also when the factor does not divide the size.
TEST(BoxReduce, LoadAndFitKeepsTheGeometryOfAFullResample) {
    mevotest::TempDir dir;
    for (const QSize size : {QSize(2000, 1000), QSize(2003, 1001)}) {
        QImage image(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const bool line = x >= 1305 && x < 1310; // one whole block of 5
                image.setPixel(x, y,
                               line ? qRgba(0, 0, 0, 255) : qRgba(200, y % 256, x % 256, x < 200 ? 60 : 255));
            }
        const QString path = dir.file("line.png");
        ASSERT_TRUE(image.save(path));
        const mevo::LoadResult fitted = enginetest::loadFit(path, "200", "0", true); // factor 5
        ASSERT_EQ(fitted.error, mevo::LoadError::None);
        const QImage reference = mevo::resampleLanczos3(mevo::flattenOnWhite(image), fitted.image.size());
        ASSERT_EQ(fitted.image.size(), reference.size());
        // The dark column lands on the same output pixels (red is flat but for the line).
        auto darkestColumn = [](const QImage& im, int y) {
            int best = 0;
            for (int x = 1; x < im.width(); ++x)
                if (qRed(im.pixel(x, y)) < qRed(im.pixel(best, y)))
                    best = x;
            return best;
        };
        EXPECT_EQ(darkestColumn(fitted.image, 20), darkestColumn(reference, 20)) << size.width();
        auto meanDifference = [&reference](const QImage& im) {
            double total = 0;
            for (int y = 0; y < reference.height(); ++y)
                for (int x = 0; x < reference.width(); ++x) {
                    const QRgb a = im.pixel(x, y), b = reference.pixel(x, y);
                    total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                             std::abs(qBlue(a) - qBlue(b));
                }
            return total / (3.0 * reference.width() * reference.height());
        };
        // The repeating 256-pixel ramps are the worst case for a box filter; still close.
        const double mean = meanDifference(fitted.image);
        EXPECT_LT(mean, 3.0) << size.width();
        if (size.width() % 5 != 0) {
            // The narrower last column and row must be resampled as such.
            const QImage reduced = mevo::boxReduceOnWhite(image, 5);
            const QImage asWholePixels = mevo::resampleLanczos3(reduced, reference.size());
            EXPECT_LT(mean, meanDifference(asWholePixels));
        }
    }
}

} // namespace

// Blocks of millions of pixels: the 32-bit sums of a block overflowed from a factor of
// about 4,100 on, and the divider rounded wrongly (even to 256, which wraps to 0) from
// about 70 on. A flat picture stays exactly its colour, edge blocks included.
TEST(BoxReduce, ExtremeFactorsKeepAFlatColour) {
    QImage image(9000, 9000, QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    for (const QRgb colour : {qRgb(255, 255, 255), qRgb(254, 37, 181)}) {
        image.fill(colour);
        for (const int factor : {1000, 2900, 4100, 9000}) {
            SCOPED_TRACE(factor);
            const QImage reduced = mevo::boxReduceOnWhite(image, factor);
            const int side = (9000 + factor - 1) / factor;
            ASSERT_EQ(reduced.size(), QSize(side, side));
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    EXPECT_EQ(reduced.pixel(x, y), colour) << x << "," << y << " of " << qRed(colour);
        }
    }
    // A block of more rows than 32-bit column sums hold.
    constexpr int tall = (1 << 24) + 7;
    QImage column(1, tall, QImage::Format_RGB32);
    ASSERT_FALSE(column.isNull());
    column.fill(qRgb(255, 255, 255));
    const QImage reduced = mevo::boxReduceOnWhite(column, tall);
    ASSERT_EQ(reduced.size(), QSize(1, 1));
    EXPECT_EQ(reduced.pixel(0, 0), qRgb(255, 255, 255));
}

// One block of 2900 x 2900 pixels of one colour but for the first `raised` pixels, one level
// higher in every channel: the average rounds to the nearest level, a half upwards.
TEST(BoxReduce, LargeBlocksRoundToTheNearestLevel) {
    constexpr int side = 2900;
    constexpr qint64 half = qint64(side) * side / 2;
    QImage image(side, side, QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    for (const qint64 raised : {half - 1, half}) {
        image.fill(qRgb(254, 0, 127));
        for (qint64 i = 0; i < raised; i += side) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(int(i / side)));
            std::fill(row, row + std::min<qint64>(side, raised - i), qRgb(255, 1, 128));
        }
        const QImage reduced = mevo::boxReduceOnWhite(image, side);
        ASSERT_EQ(reduced.size(), QSize(1, 1));
        EXPECT_EQ(reduced.pixel(0, 0), raised < half ? qRgb(254, 0, 127) : qRgb(255, 1, 128)) << raised;
    }
}

// The user's view: a white 5850 px PNG fitted to one pixel came out black.
TEST(BoxReduce, LargeWhitePngFittedToOnePixelStaysWhite) {
    mevotest::TempDir dir;
    QImage white(5850, 5850, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString path = dir.file("white.png");
    ASSERT_TRUE(white.save(path));
    const mevo::LoadResult fitted = enginetest::loadFit(path, "1", "0", true);
    ASSERT_EQ(fitted.error, mevo::LoadError::None);
    ASSERT_EQ(fitted.image.size(), QSize(1, 1));
    EXPECT_EQ(fitted.image.pixel(0, 0), qRgb(255, 255, 255));
}
