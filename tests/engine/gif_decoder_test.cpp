// The engine's own GIF decoder against Qt's GIF reader, which the engine used before: the
// same pixels, size, format and refusals on the GIF suite, the corpus and hand-made files.

#include "engine/picture_decoder.h"
#include "engine/picture_probe.h"
#include "engine_test_util.h"

#include "support/temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using mevo::LoadError;

const QString kSuites = QStringLiteral(MEVO_TESTSUITES_DIR);

// ---------------------------------------------------------------------------------------
// The reference: what the engine did before it decoded GIF itself. A walk to the first
// frame counting the pixels its LZW data holds (refusing truncated and corrupt files),
// then QImageReader and a conversion to ARGB32 or RGB32.

quint16 u16(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}

LoadError referenceCheck(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    if (n < 13)
        return LoadError::Truncated;
    if (!mevo::pictureFitsMemoryLimit(u16(d + 6), u16(d + 8)) && u16(d + 6) != 0 && u16(d + 8) != 0)
        return LoadError::TooLarge;
    qint64 p = 13;
    if (d[10] & 0x80)
        p += 3 * (qint64(2) << (d[10] & 7));
    auto skipSubBlocks = [&](qint64& q) {
        while (q < n && d[q] != 0)
            q += 1 + d[q];
        ++q;
        return q <= n;
    };
    for (;;) {
        if (p >= n)
            return LoadError::Truncated;
        const uchar block = d[p];
        if (block == 0x3B)
            return LoadError::CorruptData;
        if (block == 0x21) {
            p += 2;
            if (!skipSubBlocks(p))
                return LoadError::Truncated;
            continue;
        }
        if (block != 0x2C)
            return LoadError::CorruptData;
        break;
    }
    if (p + 11 > n)
        return LoadError::Truncated;
    const qint64 area = qint64(u16(d + p + 5)) * u16(d + p + 7);
    const uchar flags = d[p + 9];
    p += 10;
    if (flags & 0x80)
        p += 3 * (qint64(2) << (flags & 7));
    if (p >= n)
        return LoadError::Truncated;
    const int minCodeSize = d[p++];
    if (minCodeSize < 1 || minCodeSize > 11)
        return LoadError::CorruptData;
    // Changed on purpose: a first frame of no pixels is refused (Qt gave the background).
    if (area == 0)
        return LoadError::CorruptData;
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<quint16> length(4096, 1);
    int codeSize = minCodeSize + 1, next = clear + 2, previous = -1;
    qint64 pixels = 0;
    quint32 bits = 0;
    int bitCount = 0;
    while (pixels < area && p < n && d[p] != 0) {
        const qint64 blockEnd = std::min(n, p + 1 + d[p]);
        for (++p; p < blockEnd && pixels < area; ++p) {
            bits |= quint32(d[p]) << bitCount;
            bitCount += 8;
            while (bitCount >= codeSize && pixels < area) {
                const int code = int(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clear) {
                    codeSize = minCodeSize + 1, next = clear + 2, previous = -1;
                    continue;
                }
                if (code == end)
                    return pixels >= area ? LoadError::None : LoadError::Truncated;
                if (previous < 0) {
                    if (code > clear)
                        return LoadError::CorruptData;
                    pixels += 1;
                } else {
                    if (code > next || (code == next && next >= 4096))
                        return LoadError::CorruptData;
                    pixels += code == next ? length[size_t(previous)] + 1 : length[size_t(code)];
                    if (next < 4096) {
                        length[size_t(next)] = quint16(length[size_t(previous)] + 1);
                        if (++next == (1 << codeSize) && codeSize < 12)
                            ++codeSize;
                    }
                }
                previous = code;
            }
        }
        p = blockEnd;
    }
    return pixels >= area ? LoadError::None : LoadError::Truncated;
}

// Qt's reader alone, converted as the engine converted it.
mevo::DecodedPicture qtRead(const QByteArray& bytes) {
    mevo::DecodedPicture result;
    QImageReader::setAllocationLimit(1024);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    const QSize size = reader.size();
    if (size.isEmpty()) {
        result.error = LoadError::CorruptData;
        return result;
    }
    if (!mevo::pictureFitsMemoryLimit(size.width(), size.height())) {
        result.error = LoadError::TooLarge;
        return result;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        result.error = LoadError::CorruptData;
        return result;
    }
    result.sourceSize = image.size();
    result.image =
        image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return result;
}

mevo::DecodedPicture referenceDecode(const QByteArray& bytes) {
    if (const LoadError e = referenceCheck(bytes); e != LoadError::None) {
        mevo::DecodedPicture result;
        result.error = e;
        return result;
    }
    return qtRead(bytes);
}

// Same size and format, and the same pixels: the colour of RGB32 pixels (Qt left alpha 0
// in some, which QImage::pixel() hides), every bit of ARGB32 pixels. Returns a description
// of the first difference, empty when there is none.
std::string difference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size())
        return "size";
    if (actual.format() != expected.format())
        return "format " + std::to_string(actual.format()) + " vs " + std::to_string(expected.format());
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb mask = actual.format() == QImage::Format_RGB32 ? 0x00FFFFFF : 0xFFFFFFFF;
            if ((a[x] & mask) != (e[x] & mask) ||
                (actual.format() == QImage::Format_RGB32 && qAlpha(a[x]) != 255)) {
                char text[80];
                std::snprintf(text, sizeof text, "pixel %d,%d: %08x vs %08x", x, y, a[x], e[x]);
                return text;
            }
        }
    }
    return {};
}

void expectSameAsReference(const QByteArray& bytes, const std::string& name) {
    SCOPED_TRACE(name);
    const mevo::DecodedPicture ours = mevo::decodePicture(bytes);
    const mevo::DecodedPicture reference = referenceDecode(bytes);
    ASSERT_EQ(ours.error, reference.error);
    if (ours.error != LoadError::None) {
        EXPECT_TRUE(ours.image.isNull());
        return;
    }
    EXPECT_EQ(ours.sourceSize, reference.sourceSize);
    EXPECT_EQ(difference(ours.image, reference.image), "");
}

// ---------------------------------------------------------------------------------------
// Hand-made GIFs.

struct GifRecipe {
    int screenWidth = 0, screenHeight = 0;
    std::vector<QRgb> global; // empty: no global colour table
    int background = 0;
    bool graphicControl = false;
    int transparent = -1; // with graphicControl; -1: no transparent index
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<QRgb> local;
    bool interlaced = false;
    int minCodeSize = 8;
    std::vector<int> indices;     // width x height, top row first
    bool clearWhenFull = true;    // false: the encoder goes on with a full table
    qsizetype keepDataBytes = -1; // cut the LZW data after this many bytes
    std::vector<int> rawCodes;    // instead of encoding indices: these codes
};

void putTable(QByteArray& out, const std::vector<QRgb>& table) {
    for (QRgb c : table)
        out += char(qRed(c)), out += char(qGreen(c)), out += char(qBlue(c));
}

int tableBits(const std::vector<QRgb>& table) {
    int bits = 0;
    while ((2 << bits) < int(table.size()))
        ++bits;
    return bits;
}

// LZW codes for the indices, with the code sizes a decoder reads them at.
std::vector<std::pair<int, int>> lzwCodes(const GifRecipe& s, const std::vector<int>& indices) {
    const int clear = 1 << s.minCodeSize, end = clear + 1;
    std::vector<std::pair<int, int>> codes;
    int codeSize = s.minCodeSize + 1;
    int decoderNext = clear + 2, encoderNext = clear + 2;
    bool first = true;
    std::map<int, int> dict;
    auto put = [&](int code) {
        codes.emplace_back(code, codeSize);
        if (first) {
            first = false;
            if (decoderNext >= (1 << codeSize))
                ++codeSize; // minimum code size 1
            return;
        }
        if (decoderNext < 4096 && ++decoderNext >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
    };
    auto reset = [&] {
        codes.emplace_back(clear, codeSize);
        codeSize = s.minCodeSize + 1, decoderNext = encoderNext = clear + 2, first = true;
        dict.clear();
    };
    reset();
    int current = -1;
    for (int index : indices) {
        if (current < 0) {
            current = index;
            continue;
        }
        const auto it = dict.find(current << 12 | index);
        if (it != dict.end()) {
            current = it->second;
            continue;
        }
        put(current);
        if (encoderNext < 4096)
            dict[current << 12 | index] = encoderNext++;
        else if (s.clearWhenFull)
            reset();
        current = index;
    }
    if (current >= 0)
        put(current);
    codes.emplace_back(end, codeSize);
    return codes;
}

QByteArray encodeGif(const GifRecipe& s) {
    QByteArray out("GIF89a");
    out += char(s.screenWidth & 0xFF), out += char(s.screenWidth >> 8);
    out += char(s.screenHeight & 0xFF), out += char(s.screenHeight >> 8);
    out += char(s.global.empty() ? 0 : 0x80 | tableBits(s.global));
    out += char(s.background), out += char(0);
    putTable(out, s.global);
    if (s.graphicControl) {
        out += QByteArray("\x21\xF9\x04", 3);
        out += char(s.transparent >= 0 ? 1 : 0);
        out += QByteArray(2, '\0');
        out += char(std::max(s.transparent, 0));
        out += char(0);
    }
    out += char(0x2C);
    for (int v : {s.left, s.top, s.width, s.height})
        out += char(v & 0xFF), out += char(v >> 8);
    out += char((s.local.empty() ? 0 : 0x80 | tableBits(s.local)) | (s.interlaced ? 0x40 : 0));
    putTable(out, s.local);
    out += char(s.minCodeSize);

    // Rows in file order.
    std::vector<int> rows;
    if (s.interlaced) {
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < s.height; y += step)
                rows.push_back(y);
    } else {
        for (int y = 0; y < s.height; ++y)
            rows.push_back(y);
    }
    std::vector<int> ordered;
    for (int y : rows)
        ordered.insert(ordered.end(), s.indices.begin() + qsizetype(y) * s.width,
                       s.indices.begin() + qsizetype(y + 1) * s.width);
    std::vector<std::pair<int, int>> codes;
    if (s.rawCodes.empty()) {
        codes = lzwCodes(s, ordered);
    } else {
        for (int c : s.rawCodes)
            codes.emplace_back(c, s.minCodeSize + 1);
    }
    QByteArray data;
    quint32 bits = 0;
    int bitCount = 0;
    for (auto [code, size] : codes) {
        bits |= quint32(code) << bitCount;
        bitCount += size;
        while (bitCount >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            bitCount -= 8;
        }
    }
    if (bitCount > 0)
        data += char(bits & 0xFF);
    if (s.keepDataBytes >= 0)
        data.truncate(s.keepDataBytes);
    for (qsizetype p = 0; p < data.size(); p += 255) {
        const QByteArray block = data.mid(p, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += char(0x3B);
    return out;
}

// The picture the recipe describes, built pixel by pixel: the frame's colours on a canvas of
// `fill`, transparent index with alpha 0.
QImage expectedPicture(const GifRecipe& s, QRgb fill) {
    const bool alpha = s.transparent >= 0;
    QImage image(s.screenWidth, s.screenHeight, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(fill);
    const std::vector<QRgb>& table = s.local.empty() ? s.global : s.local;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            if (s.left + x >= s.screenWidth || s.top + y >= s.screenHeight)
                continue;
            const int index = s.indices[size_t(y * s.width + x)];
            QRgb c = table[size_t(index)];
            if (index == s.transparent)
                c &= 0x00FFFFFF;
            image.setPixel(s.left + x, s.top + y, c);
        }
    return image;
}

std::vector<QRgb> greyRamp(int count) {
    std::vector<QRgb> table;
    for (int i = 0; i < count; ++i)
        table.push_back(qRgb(i * 255 / (count - 1), (i * 37) & 0xFF, 255 - i * 255 / (count - 1)));
    return table;
}

std::vector<int> pattern(int width, int height, int colours, quint32 seed) {
    QRandomGenerator random(seed);
    std::vector<int> indices(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            // Smooth areas (long LZW strings) and noise (short ones).
            indices[size_t(y * width + x)] =
                (x / 7 + y / 5) % 3 == 0 ? int(random.bounded(colours)) : (x / 3 + y) % colours;
    return indices;
}

GifRecipe fullFrame(int width, int height, int colours, quint32 seed) {
    GifRecipe s;
    s.screenWidth = s.width = width;
    s.screenHeight = s.height = height;
    s.global = greyRamp(colours);
    s.minCodeSize = std::max(2, tableBits(s.global) + 1);
    s.indices = pattern(width, height, colours, seed);
    return s;
}

mevo::DecodedPicture decode(const QByteArray& bytes) {
    return mevo::decodePicture(bytes);
}

// ---------------------------------------------------------------------------------------

TEST(GifDecoder, SuiteFilesMatchQtsReader) {
    QDirIterator it(kSuites + QStringLiteral("/gif"), {"*.gif"}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0, loaded = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        expectSameAsReference(bytes, path.toStdString());
        loaded += decode(bytes).error == LoadError::None;
        ++files;
    }
    EXPECT_GE(files, 47);
    EXPECT_GE(loaded, 35);
}

TEST(GifDecoder, CorpusFilesMatchQtsReader) {
    const QDir corpus(enginetest::corpusDir());
    const QStringList names = corpus.entryList({"g0*.gif"}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        GTEST_SKIP() << enginetest::noCorpusMessage("GIFs");
    for (const QString& name : names) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        expectSameAsReference(bytes, name.toStdString());
        EXPECT_EQ(decode(bytes).error, LoadError::None);
    }
}

TEST(GifDecoder, TransparentIndexGivesArgb32WithThatIndexClear) {
    GifRecipe s = fullFrame(9, 7, 4, 1);
    s.graphicControl = true;
    s.transparent = 1;
    const QByteArray gif = encodeGif(s);
    const mevo::DecodedPicture d = decode(gif);
    ASSERT_EQ(d.error, LoadError::None);
    EXPECT_EQ(d.image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(difference(d.image, expectedPicture(s, 0)), "");
    expectSameAsReference(gif, "transparent index");

    // A Graphic Control Extension without the transparency flag: opaque.
    s.transparent = -1;
    EXPECT_EQ(decode(encodeGif(s)).image.format(), QImage::Format_RGB32);
    expectSameAsReference(encodeGif(s), "no transparent index");
}

TEST(GifDecoder, FrameAtAnOffsetFillsTheRestOfTheScreen) {
    GifRecipe s = fullFrame(5, 3, 8, 2);
    s.screenWidth = 11, s.screenHeight = 9, s.left = 4, s.top = 5;
    s.background = 6;
    // Opaque: the background colour of the global table.
    QByteArray gif = encodeGif(s);
    mevo::DecodedPicture d = decode(gif);
    ASSERT_EQ(d.error, LoadError::None);
    EXPECT_EQ(d.sourceSize, QSize(11, 9));
    EXPECT_EQ(difference(d.image, expectedPicture(s, s.global[6])), "");
    expectSameAsReference(gif, "offset frame, background");

    // With a transparent index: the transparent index's colour, alpha 0.
    s.graphicControl = true, s.transparent = 3;
    gif = encodeGif(s);
    d = decode(gif);
    ASSERT_EQ(d.error, LoadError::None);
    EXPECT_EQ(difference(d.image, expectedPicture(s, s.global[3] & 0x00FFFFFF)), "");
    expectSameAsReference(gif, "offset frame, transparent");

    // Without a global table: black.
    s.graphicControl = false, s.transparent = -1;
    s.local = s.global, s.global.clear();
    gif = encodeGif(s);
    d = decode(gif);
    ASSERT_EQ(d.error, LoadError::None);
    EXPECT_EQ(difference(d.image, expectedPicture(s, qRgb(0, 0, 0))), "");
    expectSameAsReference(gif, "offset frame, local table");

    // A frame partly outside the screen is clipped.
    s.global = s.local, s.local.clear();
    s.left = 8, s.top = 7;
    gif = encodeGif(s);
    d = decode(gif);
    ASSERT_EQ(d.error, LoadError::None);
    EXPECT_EQ(difference(d.image, expectedPicture(s, s.global[6])), "");
    expectSameAsReference(gif, "frame beyond the screen");
}

TEST(GifDecoder, ScreenOfZeroTakesTheFramesFarEdge) {
    GifRecipe s = fullFrame(6, 4, 4, 3);
    s.screenWidth = 0, s.screenHeight = 0, s.left = 2, s.top = 1;
    const QByteArray gif = encodeGif(s);
    const mevo::DecodedPicture d = decode(gif);
    ASSERT_EQ(d.error, LoadError::None);
    EXPECT_EQ(d.sourceSize, QSize(8, 5));
    expectSameAsReference(gif, "screen 0x0");
}

TEST(GifDecoder, InterlacedRowsLandInPlace) {
    for (int height : {1, 2, 5, 8, 9, 11, 17, 40}) {
        GifRecipe s = fullFrame(13, height, 16, quint32(height));
        s.interlaced = true;
        const QByteArray gif = encodeGif(s);
        const mevo::DecodedPicture d = decode(gif);
        ASSERT_EQ(d.error, LoadError::None) << height;
        EXPECT_EQ(difference(d.image, expectedPicture(s, 0)), "") << height;
        expectSameAsReference(gif, "interlaced, height " + std::to_string(height));
        // With transparency Qt does not copy rows ahead of the later passes.
        s.graphicControl = true, s.transparent = 2;
        expectSameAsReference(encodeGif(s), "interlaced + transparent, height " + std::to_string(height));
    }
}

// Qt's reader put the rows of interlaced frames 3 or 4 rows high in the wrong places
// (the third row twice, one row never); these follow the interlace order.
TEST(GifDecoder, InterlacedFramesOfThreeOrFourRowsFollowTheInterlaceOrder) {
    for (int height : {3, 4}) {
        GifRecipe s = fullFrame(6, height, 4, 7);
        for (int y = 0; y < height; ++y)
            std::fill_n(s.indices.begin() + y * 6, 6, y);
        s.interlaced = true;
        const QByteArray gif = encodeGif(s);
        const mevo::DecodedPicture d = decode(gif);
        ASSERT_EQ(d.error, LoadError::None) << height;
        EXPECT_EQ(difference(d.image, expectedPicture(s, 0)), "") << height;
        EXPECT_NE(difference(qtRead(gif).image, expectedPicture(s, 0)), "") << "Qt got it right now";
    }
}

TEST(GifDecoder, FullTableWithoutClearCode) {
    // 256 colours of noise fill the table quickly; the encoder then goes on with it.
    GifRecipe s = fullFrame(200, 150, 256, 11);
    s.clearWhenFull = false;
    QByteArray gif = encodeGif(s);
    mevo::DecodedPicture d = decode(gif);
    ASSERT_EQ(d.error, LoadError::None);
    EXPECT_EQ(difference(d.image, expectedPicture(s, 0)), "");
    expectSameAsReference(gif, "deferred clear");

    // The usual clear code at a full table, and small alphabets.
    s.clearWhenFull = true;
    expectSameAsReference(encodeGif(s), "clear at full table");
    for (int colours : {2, 4, 16}) {
        GifRecipe t = fullFrame(120, 90, colours, quint32(colours));
        t.clearWhenFull = false;
        gif = encodeGif(t);
        d = decode(gif);
        ASSERT_EQ(d.error, LoadError::None) << colours;
        EXPECT_EQ(difference(d.image, expectedPicture(t, 0)), "") << colours;
        expectSameAsReference(gif, "deferred clear, colours " + std::to_string(colours));
    }
}

// Many pictures against what they hold, through both ways of writing pixels (a frame that
// is one run of the canvas, and one at an offset), with and without clear codes at a full
// table: every kind of code sequence, including the code just being defined and the last
// code of a full table.
TEST(GifDecoder, DecodesWhatTheEncoderWrote) {
    for (quint32 seed = 0; seed < 24; ++seed) {
        const int colours = 2 << (seed % 8);
        GifRecipe s = fullFrame(37 + int(seed) * 13, 23 + int(seed % 5) * 41, colours, seed);
        if (seed % 4 == 3) // runs of one colour: long strings
            for (size_t i = 0; i < s.indices.size(); ++i)
                s.indices[i] = int(i / 500) % colours;
        s.clearWhenFull = seed % 2 == 0;
        for (bool offset : {false, true}) {
            GifRecipe t = s;
            if (offset)
                t.screenWidth += 3, t.screenHeight += 2, t.left = 2, t.top = 1;
            const mevo::DecodedPicture d = decode(encodeGif(t));
            ASSERT_EQ(d.error, LoadError::None) << seed;
            EXPECT_EQ(difference(d.image, expectedPicture(t, offset ? t.global[0] : 0)), "")
                << "seed " << seed << (offset ? " offset" : "");
        }
    }
}

// Minimum code size 1 (not what the GIF format asks for two colours, which should use 2, but written by some
// encoders): codes are 3 bits wide from the second code on, as giflib writes them. Qt's
// reader widened them a code later and the engine's old pre-check never, so such files
// came out garbled or were refused.
TEST(GifDecoder, MinimumCodeSizeOne) {
    for (quint32 seed : {5u, 6u}) {
        GifRecipe s = fullFrame(40, 30, 2, seed);
        s.minCodeSize = 1;
        s.indices[0] = s.indices[1] = s.indices[2] = 1; // the second code is 4
        const QByteArray gif = encodeGif(s);
        const mevo::DecodedPicture d = decode(gif);
        ASSERT_EQ(d.error, LoadError::None);
        EXPECT_EQ(difference(d.image, expectedPicture(s, 0)), "");
        const mevo::DecodedPicture reference = referenceDecode(gif);
        EXPECT_TRUE(reference.error != LoadError::None ||
                    difference(reference.image, expectedPicture(s, 0)) != "");
    }
}

TEST(GifDecoder, IndicesBeyondTheTableAndNoTableAtAll) {
    // A 4-colour table with 16-colour data: Qt's transparent white beyond the table.
    GifRecipe s = fullFrame(12, 10, 16, 9);
    s.global.resize(4);
    expectSameAsReference(encodeGif(s), "indices beyond the table");
    s.graphicControl = true, s.transparent = 9;
    expectSameAsReference(encodeGif(s), "indices beyond the table, transparent");
    s.graphicControl = false, s.transparent = -1;
    s.global.clear();
    expectSameAsReference(encodeGif(s), "no colour table");
    s.graphicControl = true, s.transparent = 1;
    expectSameAsReference(encodeGif(s), "no colour table, transparent");
}

TEST(GifDecoder, DamagedDataIsRefusedAsBefore) {
    const GifRecipe good = fullFrame(30, 20, 16, 4);
    const QByteArray whole = encodeGif(good);
    // Cut LZW data: Truncated.
    for (qsizetype keep : {0, 1, 10, 100}) {
        GifRecipe s = good;
        s.keepDataBytes = keep;
        const QByteArray gif = encodeGif(s);
        EXPECT_EQ(decode(gif).error, LoadError::Truncated) << keep;
        expectSameAsReference(gif, "data cut at " + std::to_string(keep));
    }
    // The file cut anywhere.
    for (qsizetype size = 0; size < whole.size() - 2; size += size < 60 ? 1 : 17) {
        const QByteArray cut = whole.left(size);
        const mevo::DecodedPicture d = decode(cut);
        if (size >= 6) {
            EXPECT_EQ(d.error, LoadError::Truncated) << size;
            expectSameAsReference(cut, "file cut at " + std::to_string(size));
        }
    }
    // An end code before the last pixel: Truncated. A code not in the table yet, or a
    // first code above the clear code: CorruptData.
    GifRecipe s = good;
    s.minCodeSize = 4;
    s.rawCodes = {16, 1, 2, 3, 17};
    EXPECT_EQ(decode(encodeGif(s)).error, LoadError::Truncated);
    s.rawCodes = {16, 1, 2, 25, 3};
    EXPECT_EQ(decode(encodeGif(s)).error, LoadError::CorruptData);
    s.rawCodes = {16, 18, 1};
    EXPECT_EQ(decode(encodeGif(s)).error, LoadError::CorruptData);
    for (const auto& codes : {std::vector<int>{16, 1, 2, 3, 17}, {16, 1, 2, 25, 3}, {16, 18, 1}}) {
        s.rawCodes = codes;
        expectSameAsReference(encodeGif(s), "raw codes");
    }
    // Minimum code sizes outside 1..11: CorruptData.
    for (int size : {0, 12, 200}) {
        QByteArray gif = whole;
        gif[13 + 3 * 16 + 10] = char(size);
        EXPECT_EQ(decode(gif).error, LoadError::CorruptData) << size;
    }
}

// A first frame of no pixels decodes nothing of the picture: refused, where Qt gave the
// screen filled with the background (and drew a 0-pixel-wide frame's data as a column).
// The picture probe, which reads the same header, refuses it too.
TEST(GifDecoder, FirstFrameOfNoPixelsIsRefused) {
    mevotest::TempDir dir;
    for (const QSize frame : {QSize(0, 0), QSize(7, 0), QSize(0, 5)}) {
        GifRecipe s = fullFrame(7, 5, 4, 12);
        s.width = frame.width(), s.height = frame.height();
        s.indices.clear();
        EXPECT_EQ(decode(encodeGif(s)).error, LoadError::CorruptData)
            << frame.width() << "x" << frame.height();
        s.rawCodes = {4, 1, 2, 3, 1, 5}; // pixels all the same
        EXPECT_EQ(decode(encodeGif(s)).error, LoadError::CorruptData)
            << frame.width() << "x" << frame.height();
        const mevo::PictureProbe probe =
            mevo::probePicture(dir.write(QStringLiteral("empty.gif"), encodeGif(s)));
        EXPECT_FALSE(probe.ok);
        EXPECT_EQ(probe.error, LoadError::CorruptData);
        // On a screen of 0: the size comes from the frame, which has none.
        s.screenWidth = s.screenHeight = 0;
        EXPECT_EQ(decode(encodeGif(s)).error, LoadError::CorruptData)
            << frame.width() << "x" << frame.height();
    }
}

TEST(GifDecoder, SizesAboveTheLimitAreRefusedBeforeDecoding) {
    GifRecipe s = fullFrame(4, 4, 4, 6);
    s.screenWidth = 65535, s.screenHeight = 65535;
    EXPECT_EQ(decode(encodeGif(s)).error, LoadError::TooLarge);
    expectSameAsReference(encodeGif(s), "huge screen");
    // A screen side of 0 and a huge frame far out.
    s.screenWidth = 0, s.screenHeight = 5;
    s.left = 60000;
    expectSameAsReference(encodeGif(s), "screen width 0, frame far right");
    s.screenWidth = 30000, s.screenHeight = 0;
    s.left = 0, s.top = 60000;
    expectSameAsReference(encodeGif(s), "screen height 0, frame far down");
}

// The first frame's place and kind, for telling apart where Qt's reader went wrong.
struct Layout {
    int screenWidth = 0, screenHeight = 0, left = 0, top = 0, width = 0, height = 0;
    bool local = false, interlaced = false;
    int minCodeSize = 0;
};

Layout firstFrameLayout(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    Layout l;
    l.screenWidth = u16(d + 6), l.screenHeight = u16(d + 8);
    qint64 p = 13 + (d[10] & 0x80 ? 3 * (qint64(2) << (d[10] & 7)) : 0);
    while (p + 1 < n && d[p] == 0x21) {
        for (p += 2; p < n && d[p] != 0; p += 1 + d[p]) {
        }
        ++p;
    }
    if (p + 11 > n)
        return l;
    l.left = u16(d + p + 1), l.top = u16(d + p + 3), l.width = u16(d + p + 5), l.height = u16(d + p + 7);
    l.local = d[p + 9] & 0x80, l.interlaced = d[p + 9] & 0x40;
    p += 10 + (l.local ? 3 * (qint64(2) << (d[p + 9] & 7)) : 0);
    l.minCodeSize = p < n ? d[p] : 0;
    return l;
}

// Pixels that differ from Qt's where Qt went wrong (see the notes in gif_decoder.cpp):
// rows of interlaced frames reaching below the screen or 3 or 4 rows high, frames of
// minimum code size 1, the fill of a frame with its own colour table, zero-sized frames,
// and data beyond the frame that Qt wrote below it. Returns the number of other differences.
int unexplainedDifferences(const QImage& ours, const QImage& qt, const Layout& l) {
    const QRect frame(l.left, l.top, l.width, l.height);
    const int visibleHeight = std::min(l.height, l.screenHeight - l.top);
    const bool rowsMisplaced =
        l.interlaced && (l.top + l.height > ours.height() || visibleHeight == 3 || visibleHeight == 4);
    const bool fillUnknown = (l.local && frame != ours.rect()) || frame.isEmpty();
    const QRgb mask = ours.format() == QImage::Format_RGB32 ? 0x00FFFFFF : 0xFFFFFFFF;
    int count = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const bool inside = frame.contains(x, y);
            const bool below = x >= l.left && x < l.left + l.width && y >= l.top + l.height;
            if ((inside && (rowsMisplaced || l.minCodeSize == 1)) || (!inside && fillUnknown) || below)
                continue;
            count += (ours.pixel(x, y) & mask) != (qt.pixel(x, y) & mask);
        }
    return count;
}

// Damaged variants of the suite files and the hand-made ones: the same refusal as before,
// and where both decode, the same picture but where Qt went wrong (never a crash; the
// sanitizer build checks the memory accesses).
TEST(GifDecoder, MutatedFilesNeverCrashAndAreRefusedAsBefore) {
    std::vector<QByteArray> seeds;
    for (const char* name : {"giflib/x-trans.gif", "giflib/treescap-interlaced.gif", "wuffs/hat.gif",
                             "image-gif/samples_alpha_gif_a.gif", "wuffs/artificial/background-color.gif"}) {
        QFile f(kSuites + QStringLiteral("/gif/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        seeds.push_back(f.readAll());
    }
    GifRecipe s = fullFrame(50, 40, 8, 8);
    s.interlaced = true, s.left = 3, s.top = 2, s.screenWidth = 60, s.screenHeight = 41;
    seeds.push_back(encodeGif(s));
    QRandomGenerator random(20240601);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = seeds[size_t(round) % seeds.size()];
        const int edits = 1 + int(random.bounded(4));
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = 6 + qsizetype(random.bounded(int(bytes.size() - 6)));
            bytes[at] = char(random.bounded(256));
        }
        const mevo::DecodedPicture ours = decode(bytes);
        const mevo::DecodedPicture reference = referenceDecode(bytes);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(ours.error == LoadError::None, !ours.image.isNull());
        EXPECT_EQ(ours.error, reference.error);
        if (ours.error == LoadError::None && reference.error == LoadError::None) {
            ++loaded;
            EXPECT_EQ(ours.image.size(), ours.sourceSize);
            ASSERT_EQ(ours.image.size(), reference.image.size());
            ASSERT_EQ(ours.image.format(), reference.image.format());
            EXPECT_EQ(unexplainedDifferences(ours.image, reference.image, firstFrameLayout(bytes)), 0);
        }
    }
    EXPECT_GT(loaded, 300);
}

} // namespace
