// JPEG damage in both entropy codings: scans cut short are refused, arithmetic-coded
// files whose data validly ends early (a flat area at the end) load, a few kilobytes that
// declare a huge picture are refused, and small files of huge flat pictures load.

#include "engine/picture_decoder.h"
#include "engine_test_util.h"

#include "support/temp_dir.h"

#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio> // jpeglib.h needs FILE
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <vector>

namespace {

using mevo::LoadError;

struct Coding {
    const char* name;
    bool arithmetic;
    bool progressive;
    int restartRows; // 0: no restart markers
};

const Coding kCodings[] = {
    {"Huffman", false, false, 0},
    {"Huffman, progressive", false, true, 0},
    {"Huffman, restart every row", false, false, 1},
    {"arithmetic", true, false, 0},
    {"arithmetic, progressive", true, true, 0},
    {"arithmetic, restart every row", true, false, 1},
};

// With `height` larger than the picture's, its last row repeats down to that height.
QByteArray encodeJpeg(const QImage& picture, const Coding& coding, int height = 0) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(std::max(height, image.height()));
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.arith_code = coding.arithmetic;
    cinfo.restart_in_rows = coding.restartRows;
    if (coding.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = std::min(int(cinfo.next_scanline), image.height() - 1);
        auto* row = const_cast<JSAMPLE*>(image.constScanLine(y));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// A photo-like picture: colour waves and noise.
QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(8)) - 4;
            image.setPixel(
                x, y,
                qRgb(std::clamp(int(128 + 90 * std::sin(x * 0.05) * std::cos(y * 0.03)) + noise, 0, 255),
                     (x * y / 37 + noise) & 0xFF,
                     std::clamp(int(128 + 110 * std::sin((x + y) * 0.011)) + noise, 0, 255)));
        }
    return image;
}

// A product on white: a shaded ball in the upper half, the lower half plain white.
QImage productOnWhite(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(width * 0.45, height * 0.2, height * 0.25);
    shade.setColorAt(0, QColor(250, 120, 90));
    shade.setColorAt(1, QColor(120, 20, 60));
    painter.setBrush(shade);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(width * 0.5, height * 0.25), height * 0.2, height * 0.2);
    return image;
}

// Where the entropy-coded data of the first scan begins.
qsizetype firstScanData(const QByteArray& jpeg) {
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    return sos + 2 + (uchar(jpeg[sos + 2]) << 8 | uchar(jpeg[sos + 3]));
}

// The file cut `fraction` of the way through its data; with the end marker after the cut
// (as a writer that stopped early leaves it) or without (a download that stopped).
QByteArray cutShort(const QByteArray& jpeg, double fraction, bool endMarker) {
    const qsizetype start = firstScanData(jpeg);
    const QByteArray kept = jpeg.left(start + qsizetype((jpeg.size() - 2 - start) * fraction));
    return endMarker ? kept + QByteArray("\xFF\xD9", 2) : kept;
}

bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

// Whether libjpeg's decoder met the end marker before the last row of the picture, i.e.
// went on decoding from zero padding: what an arithmetic encoder's dropped zero bytes cause.
bool dataEndsBeforeTheLastRow(const QByteArray& jpeg) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> row(size_t(cinfo.output_width) * size_t(cinfo.output_components));
    JSAMPROW rows[1] = {row.data()};
    bool early = false;
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, rows, 1);
        early = early || (cinfo.unread_marker != 0 && cinfo.output_scanline + 16 < cinfo.output_height);
    }
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return early;
}

// A scan cut short is damage in either coding. libjpeg warns when Huffman-coded data hits
// a marker; arithmetic-coded data it pads with zeros silently, which decoded into stripes
// of made-up colour.
TEST(JpegDecoder, ScansCutShortAreRefused) {
    const QImage picture = photo(400, 300);
    for (const Coding& coding : kCodings) {
        const QByteArray whole = encodeJpeg(picture, coding);
        ASSERT_EQ(mevo::decodePicture(whole).error, LoadError::None) << coding.name;
        for (const double fraction : {0.2, 0.5, 0.8}) {
            SCOPED_TRACE(std::string(coding.name) + ", cut at " + std::to_string(fraction));
            const mevo::DecodedPicture marked = mevo::decodePicture(cutShort(whole, fraction, true));
            EXPECT_EQ(marked.error, LoadError::CorruptData);
            EXPECT_TRUE(marked.image.isNull());
            EXPECT_EQ(mevo::decodePicture(cutShort(whole, fraction, false)).error, LoadError::Truncated);
        }
    }
}

// An arithmetic encoder drops the zero bytes that end a scan, so in a picture that ends in
// a flat area the decoder meets the end marker early and decodes the rest from padding.
// Such files are whole: they give exactly the pixels of their Huffman-coded twins.
TEST(JpegDecoder, ArithmeticDataEndingEarlyInAFlatAreaLoads) {
    const QImage product = productOnWhite(480, 640);
    QImage white(1000, 800, QImage::Format_RGB32);
    white.fill(Qt::white);
    for (const auto& [name, picture] : {std::pair{"product on white", product}, {"all white", white}}) {
        for (const Coding& coding : kCodings) {
            if (!coding.arithmetic)
                continue;
            SCOPED_TRACE(std::string(name) + ", " + coding.name);
            const QByteArray arithmetic = encodeJpeg(picture, coding);
            if (!coding.progressive && coding.restartRows == 0) {
                EXPECT_TRUE(dataEndsBeforeTheLastRow(arithmetic));
            }
            const mevo::DecodedPicture d = mevo::decodePicture(arithmetic);
            ASSERT_EQ(d.error, LoadError::None);
            const Coding huffman{"", false, coding.progressive, coding.restartRows};
            EXPECT_TRUE(samePixels(d.image, mevo::decodePicture(encodeJpeg(picture, huffman)).image));
        }
    }
}

// A few kilobytes of scan data under a header declaring 16383 x 16383 pixels: the
// arithmetic-coded file took seconds of decoding zero padding and was written as stripes.
TEST(JpegDecoder, SmallFileDeclaringAHugePictureIsRefused) {
    mevotest::TempDir dir;
    const QImage strip = photo(16383, 16);
    for (const Coding& coding : kCodings) {
        SCOPED_TRACE(coding.name);
        QByteArray jpeg = encodeJpeg(strip, coding);
        // The frame header's height (after marker, length and precision), then 4.7 KB.
        const qsizetype sof =
            jpeg.indexOf(coding.progressive ? (coding.arithmetic ? "\xFF\xCA" : "\xFF\xC2")
                                            : (coding.arithmetic ? "\xFF\xC9" : "\xFF\xC0"));
        ASSERT_GT(sof, 0);
        jpeg[sof + 5] = char(16383 >> 8), jpeg[sof + 6] = char(16383 & 0xFF);
        const QByteArray hostile = jpeg.left(4700) + QByteArray("\xFF\xD9", 2);
        EXPECT_EQ(mevo::decodePicture(hostile).error, LoadError::CorruptData);
        const QString path = dir.write(QStringLiteral("hostile.jpg"), hostile);
        EXPECT_EQ(enginetest::loadFit(path, QStringLiteral("600"), QStringLiteral("0"), true).error,
                  LoadError::CorruptData);
        EXPECT_EQ(mevo::decodePicture(jpeg.left(4700)).error, LoadError::Truncated);
    }
}

// Small files of huge flat pictures are valid: a 16000 px white square is 4 MB as a
// baseline JPEG and 211 bytes arithmetic-coded.
TEST(JpegDecoder, SmallFilesOfHugeFlatPicturesLoad) {
    const auto smaller = [](QSize source) { return source / 20; };
    struct Case {
        Coding coding;
        QSize size;
    };
    // Progressive files keep every coefficient in memory while decoding: a smaller one.
    for (const Case& c : {Case{kCodings[0], {16000, 16000}}, Case{kCodings[3], {16000, 16000}},
                          Case{kCodings[1], {16000, 1000}}}) {
        SCOPED_TRACE(c.coding.name);
        QImage whiteRow(c.size.width(), 1, QImage::Format_RGB32);
        whiteRow.fill(Qt::white);
        const QByteArray jpeg = encodeJpeg(whiteRow, c.coding, c.size.height());
        const mevo::DecodedPicture d = mevo::decodePicture(jpeg, smaller);
        ASSERT_EQ(d.error, LoadError::None) << jpeg.size() << " bytes";
        EXPECT_EQ(d.sourceSize, c.size);
        EXPECT_EQ(d.image.pixel(d.image.width() / 2, d.image.height() / 2), qRgb(255, 255, 255));
    }
}

} // namespace
