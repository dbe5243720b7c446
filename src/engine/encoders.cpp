#include "engine/encoders.h"

#include "core/atomic_file.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <new>

namespace mevo {

// The codecs read and write QImage's 32-bit pixels as bytes blue, green, red, alpha.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// Full-resolution colour from this quality up.
constexpr int kFullChromaQuality = 90;

struct JpegErrorJump {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onEncodeError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorJump*>(cinfo->err)->jump, 1);
}

struct EncodeJob {
    const QImage* picture = nullptr; // Format_RGB32
    int quality = 100;
    jpeg_compress_struct cinfo;
    JpegErrorJump err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// Every libjpeg call is in this frame; errors come back by longjmp, so it holds no
// object with a destructor.
bool runJpegEncode(EncodeJob& job) {
    jpeg_compress_struct& cinfo = job.cinfo;
    if (setjmp(job.err.jump))
        return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &job.buffer, &job.size);
    cinfo.image_width = JDIMENSION(job.picture->width());
    cinfo.image_height = JDIMENSION(job.picture->height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX; // Format_RGB32 bytes on little-endian machines
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    const int sampling = job.quality >= kFullChromaQuality ? 1 : 2;
    cinfo.comp_info[0].h_samp_factor = sampling;
    cinfo.comp_info[0].v_samp_factor = sampling;
    for (int c = 1; c < 3; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = cinfo.Y_density = 96;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(job.picture->constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

void put16(char*& p, quint16 v) {
    *p++ = char(v & 0xFF);
    *p++ = char(v >> 8);
}

void put32(char*& p, quint32 v) {
    put16(p, quint16(v & 0xFFFF));
    put16(p, quint16(v >> 16));
}

} // namespace

QByteArray encodeJpeg(const QImage& picture, int quality) {
    if (picture.isNull())
        return {};
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return {};
    EncodeJob job;
    job.picture = &rgb;
    job.quality = quality;
    std::memset(&job.cinfo, 0, sizeof job.cinfo);
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = onEncodeError;
    const bool ok = runJpegEncode(job);
    jpeg_destroy_compress(&job.cinfo);
    QByteArray bytes;
    if (ok && job.buffer)
        bytes = QByteArray(reinterpret_cast<const char*>(job.buffer), qsizetype(job.size));
    std::free(job.buffer);
    return bytes;
}

bool SaveAsJpeg(const QImage& picture, const QString& fileName, int quality) {
    try {
        const QByteArray bytes = encodeJpeg(picture, quality);
        return !bytes.isEmpty() && writeFileAtomically(fileName, bytes).ok;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool SaveAsBmp24(const QImage& picture, const QString& fileName) {
    try {
        const QByteArray bytes = encodeBmp24(picture);
        return !bytes.isEmpty() && writeFileAtomically(fileName, bytes).ok;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

QByteArray encodeBmp24(const QImage& picture) {
    if (picture.isNull())
        return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return {};
    const qint64 w = rgb.width(), h = rgb.height();
    const qint64 stride = (w * 3 + 3) / 4 * 4;
    const qint64 pixelBytes = stride * h, fileSize = 54 + pixelBytes;
    if (fileSize > 0xFFFFFFFFll)
        return {};
    QByteArray bytes(qsizetype(fileSize), '\0');
    char* p = bytes.data();
    *p++ = 'B', *p++ = 'M';
    put32(p, quint32(fileSize));
    put32(p, 0);
    put32(p, 54); // pixels follow the two headers
    put32(p, 40);
    put32(p, quint32(w));
    put32(p, quint32(h)); // positive: bottom row first
    put16(p, 1);
    put16(p, 24);
    put32(p, 0); // no compression
    put32(p, quint32(pixelBytes));
    put32(p, 3780); // 96 dpi in pixels per metre
    put32(p, 3780);
    put32(p, 0);
    put32(p, 0);
    for (qint64 y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(int(h - 1 - y)));
        char* out = bytes.data() + 54 + y * stride;
        for (qint64 x = 0; x < w; ++x) {
            *out++ = char(qBlue(in[x]));
            *out++ = char(qGreen(in[x]));
            *out++ = char(qRed(in[x]));
        }
    }
    return bytes;
}

} // namespace mevo
