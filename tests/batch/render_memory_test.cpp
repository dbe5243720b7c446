#include "qstring_print.h"

#include "batch/render_memory.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

constexpr qint64 MiB = qint64(1) << 20;

QString writeJpeg(const mevotest::TempDir& dir, const QString& name, QSize size, bool progressive) {
    const QString path = dir.file(name);
    QImageWriter w(path, "jpeg");
    w.setQuality(90);
    w.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(w.write(mevotest::quadrantImage(size.width(), size.height())));
    return path;
}

// The run's memory budget rests on these estimates: a progressive JPEG holds its whole
// coefficient array (2 bytes a sample, full size whatever the scale), a baseline one only
// its scaled decode, other formats their full decode (twice when transparency is flattened).
TEST(RenderMemory, EstimatesFollowWhatTheDecodersHold) {
    mevotest::TempDir dir;
    RenderSettings to600; // 600 wide
    RenderSettings keepSize;
    keepSize.resize = false;

    const QString progressive = writeJpeg(dir, QStringLiteral("p.jpg"), {4000, 3000}, true);
    const QString baseline = writeJpeg(dir, QStringLiteral("b.jpg"), {4000, 3000}, false);
    // 4:2:0 coefficients: 1.5 samples a pixel, 2 bytes each = 36 MB; the 1/2-scale decode
    // (2000 x 1500, twice) adds 24 MB.
    EXPECT_NEAR(double(estimateRenderBytes(progressive, to600)), 60.0 * 1e6, 4e6);
    EXPECT_NEAR(double(estimateRenderBytes(baseline, to600)), 24.0 * 1e6, 2e6);
    EXPECT_NEAR(double(estimateRenderBytes(baseline, keepSize)), 96.0 * 1e6, 2e6);

    ASSERT_TRUE(
        mevotest::savePicture(mevotest::solidImage(2000, 1000, Qt::red), dir.file(QStringLiteral("o.png"))));
    ASSERT_TRUE(
        mevotest::savePicture(mevotest::solidImage(2000, 1000, QColor(0, 0, 255, 80), QImage::Format_ARGB32),
                              dir.file(QStringLiteral("a.png"))));
    ASSERT_TRUE(
        mevotest::savePicture(mevotest::solidImage(1000, 500, Qt::red), dir.file(QStringLiteral("s.bmp"))));
    EXPECT_EQ(estimateRenderBytes(dir.file(QStringLiteral("o.png")), to600), 2000 * 1000 * 4);
    EXPECT_EQ(estimateRenderBytes(dir.file(QStringLiteral("a.png")), to600), 2000 * 1000 * 4 * 2);
    EXPECT_GE(estimateRenderBytes(dir.file(QStringLiteral("s.bmp")), to600), 1000 * 500 * 4);
    EXPECT_LT(estimateRenderBytes(dir.file(QStringLiteral("s.bmp")), to600), 5 * MiB);

    // A small picture on a large canvas holds the canvas; the decode scale follows the
    // fitted picture of the mode (the long side of 500 here: 1/4 would leave 1000 x 750).
    RenderSettings canvas;
    canvas.fit = FitMode::Canvas;
    canvas.size = TargetSize{6000, 6000};
    canvas.neverEnlarge = true;
    EXPECT_EQ(estimateRenderBytes(dir.file(QStringLiteral("s.bmp")), canvas), (6000 * 6000 + 1000 * 500) * 4);
    RenderSettings longSide;
    longSide.fit = FitMode::Long;
    longSide.size = TargetSize{500, 0};
    EXPECT_NEAR(double(estimateRenderBytes(baseline, longSide)), 2 * 1000 * 750 * 4, 1e5);

    EXPECT_EQ(estimateRenderBytes(dir.file(QStringLiteral("missing.jpg")), to600), 0);
    EXPECT_EQ(
        estimateRenderBytes(dir.write(QStringLiteral("text.jpg"), "not a picture at all, only words"), to600),
        0);
    EXPECT_EQ(estimateRenderBytes(
                  dir.write(QStringLiteral("cut.jpg"), QByteArray("\xFF\xD8\xFF\xE0\x00\x10", 6)), to600),
              0);
}

} // namespace
