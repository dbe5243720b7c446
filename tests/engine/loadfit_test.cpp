/*
 * Checks how pictures are sized and loaded: `fitSize` and `fitLayout` turn a source size and the
 * target settings into a picture size, an optional canvas and the picture's corner on it. The
 * `LoadAndFitTest` cases save pictures into a temporary folder and load them through
 * `enginetest::loadFit` with width and height texts, checking the size, format, colours, error
 * codes and EXIF orientation of the result. The resampling cases check that `resampleLanczos3`
 * keeps flat colours and the requested size, and that its vector and plain passes give identical
 * pixels.
 */
#include "engine/loadfit.h"
#include "engine/picture_decoder.h"
#include "engine/resample.h"
#include "engine/resample_p.h"

#include "engine_test_util.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using mevo::LoadError;

// A positive width sets the width and scales the height, rounding halves to even, with at least
// one row. For example, 1000 x 333 fitted to 600 gives 333 * 0.6 = 199.8, so the height is 200.
// With resizing off, the source size comes back even for a negative width.
TEST(FitSize, FollowsTheSizeRule) {
    const struct {
        QSize source;
        qint64 width, height;
        bool resize;
        QSize expected;
    } cases[] = {
        {{1024, 768}, 600, 0, true, {600, 450}},
        {{1024, 768}, 600, 100, true, {600, 450}}, // the width wins
        {{1000, 333}, 600, 0, true, {600, 200}},   // 199.8
        {{4, 2}, 3, 0, true, {3, 2}},              // 1.5 goes to the even 2
        {{4, 2}, 5, 0, true, {5, 2}},              // 2.5 goes to the even 2
        {{800, 600}, 0, 300, true, {400, 300}},
        {{123, 45}, 600, 0, false, {123, 45}}, // chkResize off keeps the source size
        {{123, 45}, -5, 0, false, {123, 45}},
        {{1000, 1}, 10, 0, true, {10, 1}}, // 0.01 would leave no row
        {{600, 400}, 600, -1, true, {600, 400}},
    };
    for (const auto& c : cases) {
        const auto fitted = mevo::fitSize(c.source, c.width, c.height, c.resize);
        ASSERT_TRUE(fitted.has_value()) << c.width << " " << c.height;
        EXPECT_EQ(*fitted, c.expected) << c.source.width() << "x" << c.source.height() << " to " << c.width;
    }
    // With resizing on, no usable positive side means no size at all: both zero, or one side
    // negative with the other zero.
    EXPECT_FALSE(mevo::fitSize({800, 600}, 0, 0, true));
    EXPECT_FALSE(mevo::fitSize({800, 600}, -600, 0, true));
    EXPECT_FALSE(mevo::fitSize({800, 600}, 0, -300, true));
}

// (source, mode, W, H, never enlarge, turn) -> the fitted picture, and on a canvas the
// canvas and the turned picture's corner on it.
TEST(FitLayout, SizingModesTable) {
    using mevo::FitMode;
    // Each case lists the settings in, then the fitted picture, the canvas (empty when the mode
    // has none) and where the picture's corner lands on the canvas. Offsets are the centring gaps
    // rounded half to even: (800 - 533) / 2 = 133.5 becomes 134, and 248.5 becomes 248. In the
    // turn-3 canvas row the turned picture is 450 wide, so its corner sits at (800 - 450) / 2 =
    // 175.
    const struct {
        QSize source;
        FitMode fit;
        qint64 width, height;
        bool neverEnlarge;
        int rotate;
        QSize picture;
        QSize canvas; // empty: no canvas
        QPoint place;
    } cases[] = {
        {{300, 200}, FitMode::Width, 600, 0, false, 0, {600, 400}, {}, {}}, // as before: blown up
        {{300, 200}, FitMode::Width, 600, 0, true, 0, {300, 200}, {}, {}},
        {{300, 200}, FitMode::Width, 0, 150, true, 0, {225, 150}, {}, {}}, // smaller than 200: fitted
        {{300, 200}, FitMode::Width, 0, 400, true, 0, {300, 200}, {}, {}},
        {{1024, 768}, FitMode::Width, 600, 0, true, 2, {600, 450}, {}, {}}, // width before the turn
        {{4000, 3000}, FitMode::Long, 1000, 0, false, 0, {1000, 750}, {}, {}},
        {{3000, 4000}, FitMode::Long, 1000, 0, false, 0, {750, 1000}, {}, {}},
        {{3000, 4000}, FitMode::Long, 0, 500, false, 0, {375, 500}, {}, {}}, // width 0: the height's
        {{800, 600}, FitMode::Long, 1000, 0, false, 0, {1000, 750}, {}, {}},
        {{800, 600}, FitMode::Long, 1000, 0, true, 0, {800, 600}, {}, {}},
        {{3000, 4000}, FitMode::Inside, 800, 800, false, 0, {600, 800}, {}, {}},
        {{4000, 3000}, FitMode::Inside, 800, 800, false, 0, {800, 600}, {}, {}},
        {{4000, 3000}, FitMode::Inside, 0, 300, false, 0, {400, 300}, {}, {}}, // 0: that side free
        {{4000, 1000}, FitMode::Inside, 10000, 500, false, 0, {2000, 500}, {}, {}},
        {{1000, 200}, FitMode::Inside, 800, 800, true, 0, {800, 160}, {}, {}}, // too wide: reduced
        {{300, 200}, FitMode::Inside, 800, 800, true, 0, {300, 200}, {}, {}},
        {{4000, 3000}, FitMode::Inside, 800, 600, false, 2, {600, 450}, {}, {}}, // turned: in 600 x 800
        {{4000, 3000}, FitMode::Canvas, 800, 800, false, 0, {800, 600}, {800, 800}, {0, 100}},
        {{3000, 4000}, FitMode::Canvas, 800, 800, false, 0, {600, 800}, {800, 800}, {100, 0}},
        {{300, 200}, FitMode::Canvas, 800, 800, true, 0, {300, 200}, {800, 800}, {250, 300}},
        {{300, 200}, FitMode::Canvas, 800, 800, false, 0, {800, 533}, {800, 800}, {0, 134}}, // 133.5
        {{303, 200}, FitMode::Canvas, 800, 800, true, 0, {303, 200}, {800, 800}, {248, 300}}, // 248.5
        {{301, 201}, FitMode::Canvas, 800, 800, true, 0, {301, 201}, {800, 800}, {250, 300}}, // 249.5, 299.5
        {{4000, 3000}, FitMode::Canvas, 800, 600, false, 3, {600, 450}, {800, 600}, {175, 0}},
        {{4000, 3000}, FitMode::Canvas, 800, 0, false, 0, {800, 600}, {800, 600}, {0, 0}},
        {{300, 200}, FitMode::Canvas, 0, 500, true, 4, {300, 200}, {300, 500}, {0, 150}},
    };
    // Each case builds fresh settings, so no field leaks from one row into the next.
    for (const auto& c : cases) {
        mevo::RenderSettings s;
        s.size = mevo::TargetSize{c.width, c.height};
        s.fit = c.fit;
        s.neverEnlarge = c.neverEnlarge;
        s.RotateMode = c.rotate;
        const auto layout = mevo::fitLayout(c.source, s);
        const std::string what = std::to_string(c.source.width()) + "x" + std::to_string(c.source.height()) +
                                 " mode " + std::to_string(int(c.fit)) + " " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + (c.neverEnlarge ? " never enlarge" : "") +
                                 " turn " + std::to_string(c.rotate);
        ASSERT_TRUE(layout.has_value()) << what;
        EXPECT_EQ(layout->picture, c.picture) << what;
        EXPECT_EQ(layout->canvas, c.canvas) << what;
        EXPECT_EQ(layout->place, c.place) << what;
        // The decode scale and the memory estimate read the same size.
        EXPECT_EQ(mevo::fitSize(c.source, s), c.picture) << what;
    }

    // One settings object is reused: `refused` changes only the mode and the size, and the checks
    // after the loop build on what it left.
    mevo::RenderSettings s;
    const auto refused = [&](FitMode fit, qint64 w, qint64 h) {
        s.fit = fit;
        s.size = mevo::TargetSize{w, h};
        return !mevo::fitLayout({800, 600}, s).has_value();
    };
    for (const FitMode fit : {FitMode::Width, FitMode::Long, FitMode::Inside, FitMode::Canvas}) {
        EXPECT_TRUE(refused(fit, 0, 0)) << int(fit);
        EXPECT_TRUE(refused(fit, -800, 600)) << int(fit);
    }
    EXPECT_TRUE(refused(FitMode::Inside, 800, -1));
    EXPECT_TRUE(refused(FitMode::Canvas, qint64(3) << 30, 600)); // no side beyond 32 bits
    // Without any target size, no layout is given.
    s.size.reset();
    EXPECT_FALSE(mevo::fitLayout({800, 600}, s).has_value());
    // Resizing off: the source's size and no canvas, whatever the mode.
    s.resize = false;
    s.fit = FitMode::Canvas;
    const auto kept = mevo::fitLayout({123, 45}, s);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->picture, QSize(123, 45));
    EXPECT_FALSE(kept->hasCanvas());
}

// Every test gets its own temporary folder. `save` records a failure through `EXPECT_TRUE` but
// still returns the path, so the test goes on and fails later at the load.
class LoadAndFitTest : public ::testing::Test {
protected:
    mevotest::TempDir dir;

    QString save(const QString& name, const QImage& image, int quality = 95) {
        const QString path = dir.file(name);
        EXPECT_TRUE(mevotest::savePicture(image, path, quality));
        return path;
    }
};

TEST_F(LoadAndFitTest, FitsEachFormatToTheWidthText) {
    const QImage source = mevotest::quadrantImage(1024, 768);
    for (const char* name : {"a.jpg", "a.png", "a.bmp", "a.gif"}) {
        // Qt has no GIF writer, so the GIF name is skipped rather than producing a file that
        // cannot be saved.
        if (QString(name).endsWith(".gif"))
            continue; // Qt writes no GIF; the suites cover GIF decoding
        const QString path = save(name, source);
        // The width wins over the height text: 1024 x 768 fitted to 600 wide gives 600 x 450.
        const mevo::LoadResult r = enginetest::loadFit(path, "600", "100", true);
        ASSERT_EQ(r.error, LoadError::None) << name;
        EXPECT_EQ(r.image.size(), QSize(600, 450)) << name;
        EXPECT_EQ(r.image.format(), QImage::Format_RGB32) << name;
        // Quadrant colours survive the fit (away from the edges between them).
        EXPECT_LE(mevotest::maxChannelDifference(r.image.copy(50, 50, 10, 10),
                                                 mevotest::solidImage(10, 10, Qt::red)),
                  6)
            << name;
        EXPECT_LE(mevotest::maxChannelDifference(r.image.copy(540, 390, 10, 10),
                                                 mevotest::solidImage(10, 10, Qt::yellow)),
                  6)
            << name;
    }
}

TEST_F(LoadAndFitTest, SizeTexts) {
    const QString path = save("b.png", mevotest::solidImage(800, 600, Qt::gray));
    EXPECT_EQ(enginetest::loadFit(path, "0", "300", true).image.size(), QSize(400, 300));
    // The text is trimmed before it is read. Fitting 800 x 600 to 271.5 wide gives a 272-pixel
    // width and 271.5 * 0.75 = 203.6, which rounds to a 204-pixel height.
    EXPECT_EQ(enginetest::loadFit(path, " 271.5 ", "0", true).image.size(), QSize(272, 204)); // 271.5 -> 272
    EXPECT_EQ(enginetest::loadFit(path, "", "", false).image.size(), QSize(800, 600)); // not read when off
    for (const char* bad : {"", "abc", "-600"})
        EXPECT_EQ(enginetest::loadFit(path, bad, "0", true).error, LoadError::InvalidSize) << bad;
    EXPECT_EQ(enginetest::loadFit(path, "0", "0", true).error, LoadError::InvalidSize);
    // A width of 60000 scales 800 x 600 to 60000 x 45000, which is refused as too large rather
    // than as an invalid size.
    EXPECT_EQ(enginetest::loadFit(path, "60000", "0", true).error, LoadError::TooLarge); // 60000 x 45000
}

TEST_F(LoadAndFitTest, TransparentPartsComeOutWhite) {
    QImage cutOut(40, 20, QImage::Format_ARGB32);
    cutOut.fill(Qt::transparent);
    // The temporary painter ends with the statement, so the fill is finished before the image is
    // saved.
    QPainter(&cutOut).fillRect(0, 0, 20, 20, Qt::blue);
    const QString path = save("cut.png", cutOut);
    const mevo::LoadResult r = enginetest::loadFit(path, "40", "0", false);
    ASSERT_EQ(r.error, LoadError::None);
    EXPECT_EQ(r.image.pixel(30, 10), qRgb(255, 255, 255));
    EXPECT_EQ(r.image.pixel(10, 10), qRgb(0, 0, 255));
    // Half-transparent red over white is pink, not dark red.
    QImage veil(4, 4, QImage::Format_ARGB32);
    veil.fill(qRgba(255, 0, 0, 128));
    const QImage pink = enginetest::loadFit(save("veil.png", veil), "4", "0", true).image;
    // Alpha 128 over white: each of green and blue gets 255 * (1 - 128/255) = 127, and red stays
    // 255.
    EXPECT_EQ(pink.pixel(1, 1), qRgb(255, 127, 127));
}

TEST_F(LoadAndFitTest, UnreadableSourcesAreErrors) {
    // The three failures are a missing path, a file whose bytes are no known picture, and a folder
    // named like a picture.
    EXPECT_EQ(enginetest::loadFit(dir.file("none.jpg"), "600", "0", true).error, LoadError::FileMissing);
    EXPECT_EQ(enginetest::loadFit(dir.write("text.jpg", "just some words\n"), "600", "0", true).error,
              LoadError::UnknownFormat);
    EXPECT_EQ(enginetest::loadFit(dir.mkdir("folder.jpg"), "600", "0", true).error,
              LoadError::FileUnreadable);

    QFile f(save("whole.jpg", mevotest::quadrantImage(300, 200), 90));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray jpeg = f.readAll();
    // Half of the file keeps the header but cuts the scan, so the load is reported as truncated
    // and gives no image. The 200-byte file checks only that some error is reported.
    const QString half = dir.write("half.jpg", jpeg.left(jpeg.size() / 2));
    const QString header = dir.write("header.jpg", jpeg.left(200));
    const mevo::LoadResult r = enginetest::loadFit(half, "600", "0", true);
    EXPECT_EQ(r.error, LoadError::Truncated);
    EXPECT_TRUE(r.image.isNull());
    EXPECT_NE(enginetest::loadFit(header, "600", "0", true).error, LoadError::None);
}

TEST_F(LoadAndFitTest, JpegOrientationIsApplied) {
    QFile f(save("portrait.jpg", mevotest::quadrantImage(200, 100), 95));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray plain = f.readAll();
    // Where the top-left (red) quadrant of the stored picture is shown, by orientation.
    const struct {
        int orientation;
        QSize size;
        QPoint red;
    } cases[] = {{1, {200, 100}, {10, 10}},  {3, {200, 100}, {190, 90}}, {6, {100, 200}, {90, 10}},
                 {8, {100, 200}, {10, 190}}, {5, {100, 200}, {10, 10}},  {2, {200, 100}, {190, 10}}};
    for (const auto& c : cases) {
        const QString path = dir.write(QString("o%1.jpg").arg(c.orientation),
                                       enginetest::withExifOrientation(plain, c.orientation));
        // Resizing is off and both texts are zero, so the result shows only the orientation step.
        const mevo::LoadResult r = enginetest::loadFit(path, "0", "0", false);
        ASSERT_EQ(r.error, LoadError::None) << c.orientation;
        ASSERT_EQ(r.image.size(), c.size) << c.orientation;
        const QRgb p = r.image.pixel(c.red);
        EXPECT_TRUE(qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
            << c.orientation << " " << std::hex << p;
    }
    // The width text applies to the picture as shown: 100 x 200 fitted to 50 wide.
    const QString turned = dir.write("o6b.jpg", enginetest::withExifOrientation(plain, 6));
    // The width text applies after the orientation turn: the shown 100 x 200 fitted to 50 wide
    // becomes 50 x 100.
    EXPECT_EQ(enginetest::loadFit(turned, "50", "0", true).image.size(), QSize(50, 100));
}

// A photo-like picture: smooth gradients with some detail.
QImage photo(int w, int h) {
    // Red and green ramp across the picture, and blue alternates between 20 and 220 in 40-pixel
    // checks, which gives sharp edges for spotting sampling offsets.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb((x * 255) / w, (y * 255) / h, ((x / 40 + y / 40) % 2) * 200 + 20);
    }
    return img;
}

TEST_F(LoadAndFitTest, ShrinkOnLoadMatchesAFullDecode) {
    const QString path = save("big.jpg", photo(2400, 1800), 92);
    const mevo::LoadResult fitted = enginetest::loadFit(path, "300", "0", true); // decoded at 1/4: 600 wide
    ASSERT_EQ(fitted.error, LoadError::None);
    // The reference is a full 2400 x 1800 decode, resampled straight to the same 300 x 225.
    const mevo::DecodedPicture full = mevo::decodePictureFile(path);
    ASSERT_EQ(full.image.size(), QSize(2400, 1800));
    const QImage reference = mevo::resampleLanczos3(full.image, {300, 225});
    // A misplaced sample grid would show at the checker edges (a step of 180 levels).
    double total = 0;
    int worst = 0;
    for (int y = 0; y < 225; ++y)
        for (int x = 0; x < 300; ++x) {
            const QRgb a = fitted.image.pixel(x, y), b = reference.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            worst = std::max(worst, d);
            total += d;
        }
    // A worst difference of 16 and a mean of 4 per pixel allow for JPEG noise but would fail if
    // the two sample grids were shifted against each other.
    EXPECT_LE(worst, 16);
    EXPECT_LE(total / (300 * 225), 4.0); // JPEG noise differs between the two decodes
}

TEST(Resample, KeepsFlatAreasAndTheSize) {
    const QImage flat = mevotest::solidImage(97, 61, QColor(13, 200, 77));
    // The sizes include shrinking, enlarging, one unchanged side and a single pixel. A flat source
    // must come out exactly flat in each of them.
    for (const QSize size : {QSize(30, 20), QSize(97, 30), QSize(300, 190), QSize(1, 1)}) {
        const QImage out = mevo::resampleLanczos3(flat, size);
        ASSERT_EQ(out.size(), size);
        EXPECT_EQ(mevotest::maxChannelDifference(
                      out, mevotest::solidImage(size.width(), size.height(), QColor(13, 200, 77))),
                  0);
    }
    // A hard edge: each side keeps its colour a few pixels away from it.
    const QImage halves = mevotest::quadrantImage(400, 400);
    // A quarter-size copy of a 400 x 400 quadrant picture. The samples at (20, 20) and (80, 80)
    // lie far enough from the dividing edges to keep the exact quadrant colours.
    const QImage small = mevo::resampleLanczos3(halves, {100, 100});
    EXPECT_EQ(small.pixel(20, 20), QColor(Qt::red).rgb());
    EXPECT_EQ(small.pixel(80, 80), QColor(Qt::yellow).rgb());
}

// The vector passes must give the plain passes' pictures exactly: sizes whose rows end in
// part of a vector, shrinking and enlarging, both pass orders and a fractional extent.
TEST(Resample, VectorAndPlainPassesAgree) {
    // Without AVX2 the vector pass cannot run, so the test is skipped rather than reported as
    // failed.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    QImage noisy(203, 157, QImage::Format_ARGB32);
    quint32 seed = 7;
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x) {
            // A fixed linear congruential step makes the noise the same on every run. Only every
            // third column is opaque; the others have zero alpha with random colour bits, so both
            // passes must treat transparent pixels alike.
            seed = seed * 1664525u + 1013904223u;
            noisy.setPixel(x, y, seed | (x % 3 == 0 ? 0xFF000000u : 0u));
        }
    const struct {
        QSize size;
        QSizeF extent;
    } cases[] = {
        {{60, 47}, {203, 157}},  {{200, 40}, {203, 157}},    {{37, 150}, {203, 157}},
        {{203, 80}, {203, 157}}, {{90, 157}, {203, 157}},    {{411, 300}, {203, 157}},
        {{1, 1}, {203, 157}},    {{67, 52}, {202.4, 156.6}},
    };
    for (const auto& c : cases) {
        // The last argument selects the vector pass (true) or the plain pass (false). The extent
        // is the source area being sampled, and in the last case it is fractional.
        const QImage vector = mevo::detail::resampleLanczos3(noisy, c.size, c.extent, true);
        const QImage plain = mevo::detail::resampleLanczos3(noisy, c.size, c.extent, false);
        ASSERT_EQ(vector.size(), c.size);
        EXPECT_EQ(vector, plain) << c.size.width() << "x" << c.size.height();
    }
}

// A 45-megapixel photo is over Qt's default allocation limit but well inside the engine's.
TEST_F(LoadAndFitTest, LargePhotoLoads) {
    const QString path = dir.file("45mp.jpg");
    // 8200 x 5500 is about 45.1 million pixels, saved at quality 50 to keep the file small.
    ASSERT_TRUE(mevotest::savePicture(mevotest::quadrantImage(8200, 5500), path, 50));
    const mevo::LoadResult r = enginetest::loadFit(path, "600", "0", true);
    ASSERT_EQ(r.error, LoadError::None);
    // 5500 * 600 / 8200 = 402.4, so the height rounds to 402.
    EXPECT_EQ(r.image.size(), QSize(600, 402));
}

} // namespace
