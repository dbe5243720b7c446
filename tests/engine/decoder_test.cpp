/*
 * Feeds the decoder hand-built PNG, BMP, GIF and JPEG headers that claim huge sizes and checks
 * that each is refused as too large with a null image. Small helpers supply the PNG chunk checksum
 * and the two byte orders.
 */
#include "engine/picture_decoder.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using mevo::LoadError;

// Bitwise CRC-32 as PNG chunks use it: 0u - (crc & 1u) is all ones only when the low bit is set,
// so the polynomial is XORed in just then.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Small files whose headers promise pictures far beyond the memory limit are refused as
// too large before any pixel memory is taken.
TEST(Decoder, DecompressionBombsAreRefusedFromTheHeader) {
    const QByteArray ihdrBody =
        QByteArray("IHDR") + be32(40000) + be32(40000) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // The signature, a 13-byte IHDR for 40000 by 40000, then an empty IDAT: no pixel data exists,
    // so the refusal must come from the header.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + be32(13) + ihdrBody + be32(crc32(ihdrBody)) +
                           be32(0) + "IDAT" + be32(crc32("IDAT"));
    // The 14-byte file header plus the 40-byte info header give 54, the stated pixel offset; the
    // 16 trailing bytes make 54 + 16 = 70, the stated file size.
    const QByteArray bmp = QByteArray("BM") + le32(70) + le32(0) + le32(54) + le32(40) + le32(30000) +
                           le32(30000) + QByteArray("\x01\x00\x18\x00", 4) + QByteArray(24, '\0') +
                           QByteArray(16, '\0');
    const QByteArray gif = QByteArray("GIF89a\xFF\xFF\xFF\xFF\x00\x00\x00", 13) + QByteArray(";");
    // SOI, a frame header for 60000 x 60000 with three components, a scan header, EOI.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xC0\x00\x11\x08\xEA\x60\xEA\x60\x03"
                                       "\x01\x22\x00\x02\x11\x01\x03\x11\x01"
                                       "\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00\xFF\xD9",
                                       37);
    for (const auto& [name, bytes] : {std::pair{"png", png}, {"bmp", bmp}, {"gif", gif}, {"jpeg", jpeg}}) {
        const mevo::DecodedPicture d = mevo::decodePicture(bytes);
        EXPECT_EQ(d.error, LoadError::TooLarge) << name;
        EXPECT_TRUE(d.image.isNull()) << name;
    }
}

} // namespace
