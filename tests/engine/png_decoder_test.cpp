// 16-bit PNGs read as other readers read them: samples without gAMA or sRGB are
// sRGB-encoded, checked against Pillow's reading of the same files (Pillow keeps the high
// byte of each sample).

#include "engine/picture_decoder.h"

#include "support/temp_dir.h"

#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using mevo::LoadError;

// The system's Python carries Pillow (Debian python3-pil).
const QString kPython = QStringLiteral("/usr/bin/python3");

// Prints, for every file named, one line of R G B A per pixel (8 bits each) as Pillow
// reads it: high bytes for 16-bit RGB(A) and grey with alpha, which it reads as 8-bit
// modes; the 16-bit values of plain grey, which it keeps, shifted down here the same way.
const char* const kPillowReader = R"(
import sys
from PIL import Image
for path in sys.argv[1:]:
    im = Image.open(path)
    if im.mode in ('I', 'I;16', 'I;16B'):
        pixels = [(v >> 8, v >> 8, v >> 8, 255) for v in im.getdata()]
    else:
        pixels = list(im.convert('RGBA').getdata())
    print(' '.join('%d %d %d %d' % p for p in pixels))
)";

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be(quint32 v, int bytes) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b.right(bytes);
}

QByteArray chunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    return be(quint32(data.size()), 4) + body + be(crc32(body), 4);
}

struct Png16 {
    const char* name;
    int colorType; // 0 grey, 2 RGB, 4 grey + alpha, 6 RGBA
    bool transparentColour = false;
    QByteArray colourChunk; // gAMA, sRGB ... before the image data
};

constexpr int kWidth = 16, kHeight = 8;

int channels(int colorType) {
    return colorType == 0 ? 1 : colorType == 2 ? 3 : colorType == 4 ? 2 : 4;
}

// Samples over the whole range, the issue's colour (45.78 %, 15.26 %, 91.55 %) first;
// alpha (the last channel of types 4 and 6) runs from 0 to 65535.
quint16 sample(int x, int y, int channel, int colorType) {
    if ((colorType == 4 || colorType == 6) && channel == channels(colorType) - 1)
        return quint16((x + y * kWidth) * 65535 / (kWidth * kHeight - 1));
    if (x == 0 && y == 0)
        return quint16(channel == 0 ? 30002 : channel == 1 ? 10001 : 59997);
    return quint16((x * 4099 + y * 9007 + channel * 21011) % 65536);
}

// The transparent colour is the one of pixel (3, 2).
QByteArray trnsChunk(int colorType) {
    QByteArray key;
    for (int c = 0; c < channels(colorType); ++c)
        key += be(sample(3, 2, c, colorType), 2);
    return chunk("tRNS", key);
}

QByteArray makePng(const Png16& p) {
    QByteArray raw;
    for (int y = 0; y < kHeight; ++y) {
        raw += char(0); // filter: none
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels(p.colorType); ++c)
                raw += be(sample(x, y, c, p.colorType), 2);
    }
    QByteArray header = be(kWidth, 4) + be(kHeight, 4);
    header += char(16), header += char(p.colorType), header += QByteArray(3, '\0');
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + p.colourChunk +
           (p.transparentColour ? trnsChunk(p.colorType) : QByteArray()) +
           chunk("IDAT", qCompress(raw).mid(4)) + chunk("IEND", {});
}

std::vector<std::vector<int>> readWithPillow(const QStringList& paths) {
    QProcess python;
    python.start(kPython, QStringList{QStringLiteral("-c"), QString::fromLatin1(kPillowReader)} + paths);
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<std::vector<int>> files;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        std::vector<int> values;
        for (const QByteArray& v : line.split(' '))
            values.push_back(v.toInt());
        files.push_back(std::move(values));
    }
    return files;
}

TEST(PngDecoder, SixteenBitSamplesWithoutColourChunksAreReadAsSrgbLikePillow) {
    const Png16 cases[] = {
        {"grey", 0, false, {}},
        {"grey, transparent colour", 0, true, {}},
        {"grey + alpha", 4, false, {}},
        {"RGB", 2, false, {}},
        {"RGB, transparent colour", 2, true, {}},
        {"RGBA", 6, false, {}},
        // The sRGB chunk says what the others assume; the reading is the same.
        {"RGB with sRGB", 2, false, chunk("sRGB", QByteArray(1, '\0'))},
        {"RGBA with sRGB", 6, false, chunk("sRGB", QByteArray(1, '\0'))},
        // cHRM names primaries, not how samples are encoded.
        {"RGB with cHRM", 2, false,
         chunk("cHRM", be(31270, 4) + be(32900, 4) + be(64000, 4) + be(33000, 4) + be(30000, 4) + be(60000, 4) +
                           be(15000, 4) + be(6000, 4))},
    };
    mevotest::TempDir dir;
    QStringList paths;
    for (const Png16& p : cases)
        paths << dir.write(QString::fromLatin1(p.name).replace(' ', '_') + QStringLiteral(".png"),
                           makePng(p));
    const auto pillow = readWithPillow(paths);
    ASSERT_EQ(pillow.size(), std::size(cases));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Png16& p = cases[i];
        SCOPED_TRACE(p.name);
        const mevo::DecodedPicture d = mevo::decodePictureFile(paths[qsizetype(i)]);
        ASSERT_EQ(d.error, LoadError::None);
        ASSERT_EQ(d.image.size(), QSize(kWidth, kHeight));
        ASSERT_EQ(pillow[i].size(), size_t(kWidth * kHeight * 4));
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const QRgb ours = d.image.pixel(x, y);
                const int* theirs = &pillow[i][size_t(y * kWidth + x) * 4];
                // Pillow leaves the transparent colour opaque in 16-bit files.
                const int alpha = p.transparentColour ? (x == 3 && y == 2 ? 0 : 255) : theirs[3];
                EXPECT_NEAR(qAlpha(ours), alpha, 1) << x << "," << y;
                if (alpha == 0)
                    continue;
                worst = std::max({worst, std::abs(qRed(ours) - theirs[0]), std::abs(qGreen(ours) - theirs[1]),
                                  std::abs(qBlue(ours) - theirs[2])});
            }
        EXPECT_LE(worst, 1);
        if (p.colorType == 2) {
            EXPECT_EQ(d.image.pixel(0, 0), qRgb(117, 39, 233)); // the issue's colour: not (179, 108, 245)
        }
    }
}

// A file that declares its samples linear (gAMA 1.0, as the public suite's 16-bit files
// do) is still brightened into sRGB.
TEST(PngDecoder, SixteenBitSamplesDeclaredLinearAreBrightened) {
    const QByteArray png = makePng({"RGB, gAMA 1.0", 2, false, chunk("gAMA", be(100000, 4))});
    const mevo::DecodedPicture d = mevo::decodePicture(png);
    ASSERT_EQ(d.error, LoadError::None);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb p = d.image.pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                const double linear = sample(x, y, c, 2) / 65535.0;
                const int encoded = int(std::lround(255 * std::pow(linear, 1 / 2.2)));
                EXPECT_NEAR(c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p), encoded, 2) << x << "," << y;
            }
        }
}

} // namespace
