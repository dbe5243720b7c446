// The whole-buffer PNG path against libpng's simplified API: same pixels, same format,
// taken for the common files, declined (so libpng keeps deciding) for the others.

#include "engine/decoders_p.h"
#include "engine_test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <iostream>
#include <vector>

namespace {

using mevo::DecodedPicture;
using mevo::LoadError;

// The PngSuite test reads its files from the pngsuite folder under this directory.
const QString kSuites = QStringLiteral(MEVO_TESTSUITES_DIR);

// An unreadable file comes back as an empty array, so it still goes through the decoders, which
// then refuse it instead of the test stopping.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

::testing::AssertionResult samePictures(const DecodedPicture& a, const DecodedPicture& b) {
    // Errors are compared first, so two failures with the same error count as the same picture
    // even though both images are null.
    if (a.error != b.error)
        return ::testing::AssertionFailure() << "errors " << int(a.error) << " vs " << int(b.error);
    if (a.sourceSize != b.sourceSize || a.image.size() != b.image.size())
        return ::testing::AssertionFailure() << "sizes differ";
    // The formats must match before the row comparison, so both rows have the same layout when
    // their bytes are compared.
    if (a.image.format() != b.image.format())
        return ::testing::AssertionFailure() << "formats " << a.image.format() << " vs " << b.image.format();
    // Only the first width * 4 bytes of each row are compared, so padding past them is ignored.
    for (int y = 0; y < a.image.height(); ++y)
        if (std::memcmp(a.image.constScanLine(y), b.image.constScanLine(y), size_t(a.image.width()) * 4) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

// Decodes with both paths (the fast one with and without SIMD); returns whether the fast
// path took the file, after checking it gave libpng's pixels.
bool checkSame(const QByteArray& bytes) {
    // libpng's simplified reading is the reference every fast result must match.
    const DecodedPicture reference = mevo::detail::decodePngLibpng(bytes);
    DecodedPicture fast, portable;
    // The third argument is true for the SIMD variant and false for the portable one, so both
    // inner loops meet the same file.
    const bool took = mevo::detail::decodePngFast(bytes, fast, true);
    const bool tookPortable = mevo::detail::decodePngFast(bytes, portable, false);
    // The choice to take or decline a file must not depend on which variant runs.
    EXPECT_EQ(took, tookPortable);
    if (took) {
        EXPECT_EQ(reference.error, LoadError::None);
        EXPECT_TRUE(samePictures(fast, reference));
        EXPECT_TRUE(samePictures(portable, reference));
    } else {
        // A declined file must leave the picture's image null, so a caller can fall back to libpng
        // with nothing half written.
        EXPECT_TRUE(fast.image.isNull());
    }
    // decodePng() itself gives what libpng gives, taken or not.
    EXPECT_TRUE(samePictures(mevo::detail::decodePng(bytes), reference));
    return took;
}

// ---- a small PNG writer for made-up files --------------------------------------------

quint32 crc32(const QByteArray& data) {
    // The table is built on the first call and reused by every later one.
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    // PNG's CRC starts from all ones and inverts the result, so these two steps are needed to get
    // CRCs that libpng accepts.
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ uchar(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray be32(quint32 v) {
    QByteArray out(4, '\0');
    // PNG stores lengths, sizes and CRCs big-endian, with the most significant byte first.
    out[0] = char(v >> 24), out[1] = char(v >> 16), out[2] = char(v >> 8), out[3] = char(v);
    return out;
}

QByteArray chunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    // The CRC covers the type and the data but not the length field, as PNG requires.
    return be32(quint32(data.size())) + body + be32(crc32(body));
}

QByteArray ihdr(quint32 width, quint32 height, int colorType, int bitDepth = 8, int interlace = 0) {
    QByteArray d = be32(width) + be32(height);
    // Compression method 0 and filter method 0 are the only ones PNG defines; interlace comes
    // last.
    d += char(bitDepth), d += char(colorType), d += char(0), d += char(0), d += char(interlace);
    return chunk("IHDR", d);
}

QByteArray zlibStream(const QByteArray& raw, int level = 6) {
    // The zlib header, deflate data and Adler-32 trailer that remain are exactly what IDAT
    // carries.
    return qCompress(raw, level).mid(4); // qCompress puts the length in front of the zlib stream
}

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

int channelsOf(int colorType) {
    // A palette index takes one byte like a grey sample; the default case covers colour type 6 and
    // any other value.
    switch (colorType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    default:
        return 4;
    }
}

// a is the byte to the left, b the one above, c the one above-left; ties go to a, then b. Example:
// a=10, b=20, c=15 gives pa=5, pb=5, pc=0, so c (15) is chosen.
int paethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Filters the rows with the given filter types (cycled) and returns the filtered bytes.
QByteArray filterRows(const QByteArray& raw, int width, int height, int bpp, const std::vector<int>& filters) {
    // Bytes per pixel equal channels because every made-up file is 8-bit.
    const int rowBytes = width * bpp;
    QByteArray out;
    for (int y = 0; y < height; ++y) {
        // Filters are cycled: with the default {0,1,2,3,4} and 9 rows, rows 5 to 8 use 0, 1, 2, 3
        // again.
        const int f = filters[size_t(y) % filters.size()];
        out += char(f);
        const auto* row = reinterpret_cast<const uchar*>(raw.constData()) + y * rowBytes;
        // The first row has no row above, so b and c read as zero, as a decoder assumes.
        const uchar* up = y ? row - rowBytes : nullptr;
        for (int i = 0; i < rowBytes; ++i) {
            // a is the same channel one pixel to the left, which is zero for the first pixel of
            // each row.
            const int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0, c = (up && i >= bpp) ? up[i - bpp] : 0;
            int pred = 0;
            switch (f) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            // The average filter rounds down, and both sums fit in an int before the division.
            case 3: pred = (a + b) / 2; break;
            case 4: pred = paethPredictor(a, b, c); break;
            // Filter 0 and any other value leave the prediction at zero, so the byte goes out
            // unchanged.
            default: break;
            }
            // The subtraction wraps modulo 256, which is what the decoder's addition undoes.
            out += char(uchar(row[i] - pred));
        }
    }
    return out;
}

// The defaults give a 13×9 RGB file with all five filters, one IDAT and seed 1.
struct Made {
    int width = 13, height = 9, colorType = 2;
    std::vector<int> filters{0, 1, 2, 3, 4};
    QByteArray beforeData; // chunks between IHDR and IDAT
    // The zlib stream is cut into this many IDAT chunks at most, fewer when the stream is short.
    int idatPieces = 1;
    quint32 seed = 1;
    // A paletteSize above the PLTE length lets indices past the palette into the data.
    int paletteSize = 256; // colour type 3 only; indices stay below it
};

QByteArray rawPixels(const Made& m) {
    // A fixed seed makes each file the same on every run, so a failing case can be reproduced.
    QRandomGenerator rng(m.seed);
    const int bpp = channelsOf(m.colorType);
    QByteArray raw(m.width * m.height * bpp, '\0');
    for (int i = 0; i < raw.size(); ++i) {
        // Smooth-ish data with noise, so every predictor gets used in earnest.
        const int pixel = i / bpp;
        const int x = pixel % m.width, y = pixel / m.width;
        // Example: x=2, y=1, channel 1 of RGB gives 14+5+60 plus 0 to 23 of noise, that is 79 to
        // 102, masked to one byte.
        int v = (x * 7 + y * 5 + (i % bpp) * 60 + int(rng.bounded(24))) & 0xFF;
        // Indices are reduced below paletteSize; with 21 and a 20-entry PLTE, index 20 can occur.
        if (m.colorType == 3)
            v %= m.paletteSize;
        raw[i] = char(v);
    }
    return raw;
}

QByteArray makePng(const Made& m) {
    const QByteArray filtered =
        filterRows(rawPixels(m), m.width, m.height, channelsOf(m.colorType), m.filters);
    const QByteArray z = zlibStream(filtered);
    QByteArray png = kSignature + ihdr(quint32(m.width), quint32(m.height), m.colorType) + m.beforeData;
    // Rounding up splits the stream into equal pieces: 100 bytes in 7 pieces gives 15-byte chunks,
    // with 10 bytes left for the last.
    const int piece = int(z.size() + m.idatPieces - 1) / m.idatPieces;
    for (int off = 0; off < z.size(); off += piece)
        png += chunk("IDAT", z.mid(off, piece));
    return png + chunk("IEND", {});
}

QByteArray palette(int entries) {
    QByteArray p;
    for (int i = 0; i < entries; ++i)
        p += char(i * 3), p += char(255 - i), p += char(i * 7);
    return p;
}

// ---- the suites ----------------------------------------------------------------------

TEST(PngFast, PngSuiteMatchesLibpngAndTakesThe8BitFiles) {
    const QDir dir(kSuites + QStringLiteral("/pngsuite"));
    int files = 0, taken = 0;
    QStringList takenNames;
    // Sorting by name keeps the printed list and the trace order stable from run to run.
    for (const QString& name : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        const QByteArray bytes = readFile(dir.filePath(name));
        SCOPED_TRACE(name.toStdString());
        ++files;
        if (checkSame(bytes)) {
            ++taken;
            takenNames << name;
        }
    }
    // More than 150 files must be found, so an empty or wrong directory cannot pass.
    EXPECT_GT(files, 150);
    // The taken names are printed so that changes in what the fast path accepts can be seen in the
    // test log.
    std::cout << "fast path: " << takenNames.join(QLatin1Char(' ')).toStdString() << std::endl;
    // 8-bit, non-interlaced files without a gamma libpng corrects. (Most PngSuite files say
    // gAMA 1.0, which libpng converts to sRGB, so they go to libpng; the made-up files below
    // cover grey, palette and tRNS.)
    for (const char* name : {"f00n2c08.png", "f01n2c08.png", "f02n2c08.png", "f03n2c08.png", "f04n2c08.png",
                             "f00n0g08.png", "f04n0g08.png", "z00n2c08.png", "z09n2c08.png", "g04n2c08.png"})
        EXPECT_TRUE(takenNames.contains(QLatin1String(name))) << name;
    // gAMA 1.0 / 2.5 / 0.35, other depths, interlacing, and the damaged files.
    for (const char* name : {"basn2c08.png", "basn6a08.png", "g10n2c08.png", "g25n2c08.png", "g03n2c08.png",
                             "basn0g16.png", "basn3p04.png", "basi2c08.png", "xcrn0g04.png", "xcsn0g01.png",
                             "xhdn0g08.png", "xd9n2c08.png"})
        EXPECT_FALSE(takenNames.contains(QLatin1String(name))) << name;
    // Besides the named files, at least 15 PngSuite files in all must take the fast path.
    EXPECT_GE(taken, 15);
}

TEST(PngFast, CorpusPhotosMatchLibpngAndTakeTheFastPath) {
    const QDir dir(enginetest::corpusDir());
    const QStringList names = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // Without a corpus the test is skipped instead of passing on zero files.
    if (names.isEmpty())
        GTEST_SKIP() << enginetest::noCorpusMessage("PNGs");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Every corpus PNG must be taken, not only match libpng.
        EXPECT_TRUE(checkSame(readFile(dir.filePath(name))));
    }
}

// ---- made-up files: every filter, width tails, colour types, chunks ------------------

TEST(PngFast, EveryFilterAndWidthMatchesLibpng) {
    // Widths 1 to 8 cover every tail a vectorised loop can leave; 17, 64 and 101 add several whole
    // blocks in front of a tail.
    for (int colorType : {0, 2, 3, 4, 6})
        for (int width : {1, 2, 3, 4, 5, 7, 8, 17, 64, 101})
            for (int f = 0; f <= 5; ++f) {
                Made m;
                m.colorType = colorType;
                m.width = width;
                m.height = 6;
                // f == 5 stands for a mix of filters in one file, so each filter follows every
                // other one.
                m.filters = f == 5 ? std::vector<int>{4, 3, 1, 2, 0, 4} : std::vector<int>{f};
                // The seed differs for each combination, so no two cases share their noise.
                m.seed = quint32(width * 31 + f + colorType * 1000);
                if (colorType == 3)
                    m.beforeData = chunk("PLTE", palette(256));
                SCOPED_TRACE(testing::Message() << "type " << colorType << " width " << width << " filter " << f);
                EXPECT_TRUE(checkSame(makePng(m)));
            }
}

TEST(PngFast, TransparencyChunksMatchLibpng) {
    Made rgb;
    rgb.width = 40;
    rgb.filters = {0}; // keeps the key colour present: pixel (0,0) has value 0,60,120 + noise
    const QByteArray raw = rawPixels(rgb);
    // In an 8-bit RGB tRNS each key sample takes two bytes with a zero high byte; the first
    // pixel's three bytes become the key, so (0,0) is transparent.
    const QByteArray key = QByteArray(1, '\0') + raw.at(0) + QByteArray(1, '\0') + raw.at(1) + QByteArray(1, '\0') + raw.at(2);
    rgb.beforeData = chunk("tRNS", key);
    const QByteArray rgbKey = makePng(rgb);
    EXPECT_TRUE(checkSame(rgbKey));
    DecodedPicture d;
    // With a key colour the fast path has to produce ARGB32 and clear the alpha of the pixels that
    // match the key.
    ASSERT_TRUE(mevo::detail::decodePngFast(rgbKey, d));
    EXPECT_EQ(d.image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(d.image.pixel(0, 0)), 0);

    Made grey = rgb;
    grey.colorType = 0;
    // The grey copy keeps rgb's width, filters and seed; its key is its own first sample, so it is
    // recomputed for one channel.
    grey.beforeData = chunk("tRNS", QByteArray(1, '\0') + rawPixels(grey).at(0));
    EXPECT_TRUE(checkSame(makePng(grey)));

    Made pal;
    pal.colorType = 3;
    pal.paletteSize = 20;
    // The tRNS has six entries, fewer than the 20 in the palette, so the later entries stay
    // opaque.
    pal.beforeData = chunk("PLTE", palette(20)) + chunk("tRNS", QByteArray("\x00\x40\x80\xC0\xFF\x10", 6));
    EXPECT_TRUE(checkSame(makePng(pal)));

    // Declined, libpng decides: a 16-bit key on 8-bit data, tRNS before PLTE, an index past the palette.
    grey.beforeData = chunk("tRNS", QByteArray("\x01\x00", 2));
    EXPECT_FALSE(checkSame(makePng(grey)));
    // tRNS placed before PLTE breaks the chunk order PNG requires.
    pal.beforeData = chunk("tRNS", QByteArray("\x00", 1)) + chunk("PLTE", palette(20));
    EXPECT_FALSE(checkSame(makePng(pal)));
    pal.beforeData = chunk("PLTE", palette(20));
    // Raising paletteSize to 21 lets index 20 appear, one past the end of the 20-entry palette.
    pal.paletteSize = 21;
    EXPECT_FALSE(checkSame(makePng(pal)));
}

TEST(PngFast, ColourChunksAreTakenOnlyWhenLibpngLeavesThePixelsAlone) {
    // Each case is the same 23-wide RGB file with only the extra chunks changed.
    const auto withChunks = [](const QByteArray& chunks) {
        Made m;
        m.width = 23;
        m.beforeData = chunks;
        return makePng(m);
    };
    // cHRM holds eight 4-byte values; it names primaries and is expected to leave the pixels
    // alone.
    const QByteArray chrm = chunk("cHRM", be32(31270) + be32(32900) + be32(64000) + be32(33000) + be32(30000) +
                                              be32(60000) + be32(15000) + be32(6000));
    EXPECT_TRUE(checkSame(withChunks(chunk("gAMA", be32(45455)))));
    EXPECT_TRUE(checkSame(withChunks(chunk("sRGB", QByteArray(1, '\0')) + chunk("gAMA", be32(45455)) + chrm)));
    EXPECT_TRUE(checkSame(withChunks(chrm)));
    // A compressed profile that is not a real ICC profile must still be taken, and give the same
    // pixels libpng gives.
    EXPECT_TRUE(checkSame(withChunks(chunk("iCCP", QByteArray("fake\0\0", 6) + zlibStream("not a profile")))));
    // Text and pHYs do not touch the pixels, so these files must be taken.
    EXPECT_TRUE(checkSame(withChunks(chunk("tEXt", QByteArray("Comment\0hello", 13)) + chunk("pHYs", QByteArray(9, '\1')))));
    // A file gamma libpng corrects to sRGB: declined, and libpng's pixels do differ.
    const DecodedPicture plain = mevo::detail::decodePngLibpng(withChunks({}));
    // For each of these gammas the file must be declined, and libpng's pixels must differ from the
    // plain file's, which shows that declining matters.
    for (quint32 gamma : {100000u, 55000u, 35000u}) {
        const QByteArray png = withChunks(chunk("gAMA", be32(gamma)));
        EXPECT_FALSE(checkSame(png)) << gamma;
        EXPECT_FALSE(samePictures(mevo::detail::decodePngLibpng(png), plain)) << gamma;
    }
    // An unknown critical chunk: declined (libpng refuses the file).
    const QByteArray odd = withChunks(chunk("ABCD", QByteArray(3, 'x')));
    EXPECT_FALSE(checkSame(odd));
    EXPECT_NE(mevo::detail::decodePng(odd).error, LoadError::None);
}

TEST(PngFast, SplitImageDataAndSmallWindowsMatchLibpng) {
    Made m;
    m.width = 50;
    m.height = 30;
    m.idatPieces = 7;
    EXPECT_TRUE(checkSame(makePng(m)));
    m.idatPieces = 1;
    // The empty IDAT goes right after IHDR, so the stream starts with a chunk that holds no bytes.
    m.beforeData = chunk("IDAT", {}); // an empty IDAT first
    EXPECT_TRUE(checkSame(makePng(m)));
}

// ---- damaged files: declined by the fast path, refused by decodePng like libpng ------

QByteArray validFile() {
    // Three IDATs let the damage tests hit the first chunk, the last one, or a chunk boundary.
    Made m;
    m.width = 64;
    m.height = 32;
    m.idatPieces = 3;
    return makePng(m);
}

// The fast path has to decline the file, and decodePng has to return both libpng's error and the
// expected one, with no image.
void expectRefusedLikeLibpng(const QByteArray& bytes, LoadError expected) {
    DecodedPicture fast;
    EXPECT_FALSE(mevo::detail::decodePngFast(bytes, fast));
    const DecodedPicture d = mevo::detail::decodePng(bytes);
    EXPECT_EQ(d.error, mevo::detail::decodePngLibpng(bytes).error);
    EXPECT_EQ(d.error, expected);
    EXPECT_TRUE(d.image.isNull());
}

TEST(PngFast, DamagedFilesFailCleanlyWithLibpngsErrors) {
    const QByteArray good = validFile();
    ASSERT_TRUE(checkSame(good));
    // indexOf finds the type; the chunk starts 4 bytes earlier, at its length field.
    const int firstIdat = int(good.indexOf("IDAT")) - 4;
    const int iend = int(good.indexOf("IEND")) - 4;

    {
        SCOPED_TRACE("truncated inside the image data");
        // 40 bytes into the first IDAT chunk ends inside its data; 20 bytes before IEND ends
        // inside the last IDAT.
        expectRefusedLikeLibpng(good.left(firstIdat + 40), LoadError::Truncated);
        expectRefusedLikeLibpng(good.left(iend - 20), LoadError::Truncated);
    }
    {
        SCOPED_TRACE("bad IDAT CRC");
        QByteArray bad = good;
        // The 8 bytes after the chunk start are length and type, so this flips a bit in the fifth
        // data byte and the stored CRC no longer matches.
        bad[firstIdat + 8 + 5] = char(bad[firstIdat + 8 + 5] ^ 0x10);
        expectRefusedLikeLibpng(bad, LoadError::CorruptData);
    }
    {
        SCOPED_TRACE("bad IHDR CRC");
        QByteArray bad = good;
        // Offset 18 is the third byte of the width: flipping its low bit would turn 64 into 320,
        // but the CRC catches it first.
        bad[8 + 8 + 2] = char(bad[8 + 8 + 2] ^ 1);
        expectRefusedLikeLibpng(bad, LoadError::CorruptData);
    }
    {
        SCOPED_TRACE("image data for fewer rows than the header says");
        Made m;
        m.width = 64;
        m.height = 32;
        QByteArray shortFile = makePng(m);
        // The new header has its own correct CRC and the same size, so the only fault is 40 rows
        // claimed against data for 32.
        const QByteArray header = ihdr(64, 40, 2);
        shortFile.replace(8, header.size(), header);
        DecodedPicture fast;
        EXPECT_FALSE(mevo::detail::decodePngFast(shortFile, fast));
        const DecodedPicture d = mevo::detail::decodePng(shortFile);
        EXPECT_NE(d.error, LoadError::None);
        EXPECT_EQ(d.error, mevo::detail::decodePngLibpng(shortFile).error);
    }
    {
        SCOPED_TRACE("a chunk length past the end of the file");
        QByteArray bad = good;
        // The length field now claims 0x00100000 bytes, far beyond the end of the file.
        bad.replace(firstIdat, 4, be32(0x00100000));
        // The expected error here is libpng's own, so this case checks that both agree, and the
        // next line checks that the file fails.
        expectRefusedLikeLibpng(bad, mevo::detail::decodePngLibpng(bad).error);
        EXPECT_NE(mevo::detail::decodePng(bad).error, LoadError::None);
    }
    {
        SCOPED_TRACE("a damaged zlib stream with correct CRCs");
        Made m;
        m.width = 64;
        m.height = 32;
        const QByteArray filtered = filterRows(rawPixels(m), 64, 32, 3, m.filters);
        QByteArray z = zlibStream(filtered);
        // Every seventh byte is changed, but the first and last 10 are kept; the CRC is computed
        // afterwards, so only the inflate step fails.
        for (int i = 10; i < z.size() - 10; i += 7)
            z[i] = char(z[i] ^ 0x5A);
        const QByteArray bad = kSignature + ihdr(64, 32, 2) + chunk("IDAT", z) + chunk("IEND", {});
        DecodedPicture fast;
        EXPECT_FALSE(mevo::detail::decodePngFast(bad, fast));
        const DecodedPicture d = mevo::detail::decodePng(bad);
        EXPECT_NE(d.error, LoadError::None);
        EXPECT_EQ(d.error, mevo::detail::decodePngLibpng(bad).error);
    }
    {
        SCOPED_TRACE("a bad filter type");
        Made m;
        m.width = 8;
        m.height = 4;
        QByteArray filtered = filterRows(rawPixels(m), 8, 4, 3, {0});
        // Each row is 1 filter byte plus 24 data bytes, so byte 25 is the second row's filter
        // byte, set to 7, outside 0 to 4.
        filtered[25] = char(7);
        const QByteArray bad = kSignature + ihdr(8, 4, 2) + chunk("IDAT", zlibStream(filtered)) + chunk("IEND", {});
        expectRefusedLikeLibpng(bad, LoadError::CorruptData);
    }
    {
        SCOPED_TRACE("a huge header on a small file");
        // 60000×60000 RGBA would need 14.4 GB, against 100 bytes of data; the size has to be
        // refused before anything is allocated.
        const QByteArray huge = kSignature + ihdr(60000, 60000, 6) + chunk("IDAT", zlibStream(QByteArray(100, '\0'))) +
                                chunk("IEND", {});
        expectRefusedLikeLibpng(huge, LoadError::TooLarge);
    }
    {
        SCOPED_TRACE("no image data");
        // IHDR followed by IEND, with no IDAT at all.
        const QByteArray empty = kSignature + ihdr(8, 8, 2) + chunk("IEND", {});
        DecodedPicture fast;
        EXPECT_FALSE(mevo::detail::decodePngFast(empty, fast));
        EXPECT_NE(mevo::detail::decodePng(empty).error, LoadError::None);
        EXPECT_EQ(mevo::detail::decodePng(empty).error, mevo::detail::decodePngLibpng(empty).error);
    }
    {
        SCOPED_TRACE("every truncation of a small file");
        Made m;
        m.width = 5;
        m.height = 3;
        const QByteArray small = makePng(m);
        // Every prefix from 0 bytes up to one byte short of the whole file is tried; a prefix the
        // fast path takes must match libpng, and the errors must match for every prefix.
        for (int n = 0; n < small.size(); ++n) {
            const QByteArray cut = small.left(n);
            DecodedPicture fast;
            if (mevo::detail::decodePngFast(cut, fast)) {
                EXPECT_TRUE(samePictures(fast, mevo::detail::decodePngLibpng(cut))) << n;
            }
            EXPECT_EQ(mevo::detail::decodePng(cut).error, mevo::detail::decodePngLibpng(cut).error) << n;
        }
    }
}

} // namespace
