/*
 * Turns a QImage into JPEG, PNG, WebP or 24-bit BMP bytes, and writes JPEG and BMP files. Each
 * encoder first brings the picture to Format_RGB32 or Format_ARGB32, whose little-endian bytes B,
 * G, R, A the codecs read straight from the scanlines. JPEG and PNG run every library call in one
 * frame that errors leave by longjmp, and the caller releases the library state and memory after
 * that frame returns, whether it succeeded or not. WebP uses small owning wrappers instead, and
 * BMP is laid out by hand. The save functions encode in memory first, then write the file
 * atomically.
 */
#include "engine/encoders.h"

#include "core/atomic_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <new>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace mevo {

// The codecs read and write QImage's 32-bit pixels as bytes blue, green, red, alpha.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// Full-resolution colour from this quality up.
constexpr int kFullChromaQuality = 90;

// pub must stay the first member: onEncodeError reads cinfo->err, which points at pub, as the
// whole struct to reach the jump buffer.
struct JpegErrorJump {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process; it returns to the setjmp in
// runJpegEncode instead, which then reports false.
[[noreturn]] void onEncodeError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorJump*>(cinfo->err)->jump, 1);
}

// Holds all the state of one encode outside runJpegEncode's frame, so it stays valid after a
// longjmp. buffer and size are filled through jpeg_mem_dest and freed by encodeJpeg with
// std::free.
struct EncodeJob {
    const QImage* picture = nullptr; // Format_RGB32
    int quality = 100;
    const QByteArray* icc = nullptr;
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
    // Set after jpeg_set_defaults, which would overwrite them. A luma factor of 1 against chroma 1
    // gives 4:4:4; a luma factor of 2 in both directions gives 4:2:0. Quality 90 gives 1, quality
    // 89 gives 2.
    const int sampling = job.quality >= kFullChromaQuality ? 1 : 2;
    cinfo.comp_info[0].h_samp_factor = sampling;
    cinfo.comp_info[0].v_samp_factor = sampling;
    for (int c = 1; c < 3; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = cinfo.Y_density = 96;
    jpeg_start_compress(&cinfo, TRUE);
    // The profile is written after jpeg_start_compress and before the first scanline, where
    // libjpeg takes APP markers.
    if (job.icc && !job.icc->isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(job.icc->constData()),
                               unsigned(job.icc->size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines takes non-const rows, but the picture's rows are only read.
        JSAMPROW row = const_cast<JSAMPROW>(job.picture->constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// Answers true only for a picture whose format has alpha and in which at least one pixel is below
// 255. A fully opaque ARGB picture therefore counts as having no transparency and is encoded
// without an alpha channel.
bool hasTransparency(const QImage& picture) {
    if (!picture.hasAlphaChannel())
        return false;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return true;
    }
    return false;
}

struct PngJob {
    const QImage* picture = nullptr; // Format_RGB32 or Format_ARGB32
    bool alpha = false;
    const QByteArray* icc = nullptr;
    QByteArray* out = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// A bad_alloc must not unwind through libpng's C frames. It is caught here and turned into
// png_error, which jumps back to runPngEncode.
void onPngWrite(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        out->append(reinterpret_cast<const char*>(data), qsizetype(length));
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended)
        png_error(png, "out of memory");
}

// Output goes to memory, so there is nothing to flush.
void onPngFlush(png_structp) {}

// libpng requires that its error function not return; png_longjmp reaches the setjmp on png_jmpbuf
// in runPngEncode.
[[noreturn]] void onPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Every libpng call is in this frame; errors come back by longjmp, so it holds no object
// with a destructor.
bool runPngEncode(PngJob& job) {
    png_structp png = job.png;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, job.out, onPngWrite, onPngFlush);
    png_set_IHDR(png, job.info, png_uint_32(job.picture->width()), png_uint_32(job.picture->height()), 8,
                 job.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 3780 pixels per metre is 96 dpi (96 / 0.0254 ≈ 3779.5).
    png_set_pHYs(png, job.info, 3780, 3780, PNG_RESOLUTION_METER); // 96 dpi
    if (job.icc && !job.icc->isEmpty())
        png_set_iCCP(png, job.info, "sRGB", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(job.icc->constData()), png_uint_32(job.icc->size()));
    png_write_info(png, job.info);
    // These transformations are set after png_write_info and apply to each row passed to
    // png_write_row.
    png_set_bgr(png); // QImage's bytes are B, G, R, A
    if (!job.alpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // drops the fourth byte
    for (int y = 0; y < job.picture->height(); ++y)
        png_write_row(png, job.picture->constScanLine(y));
    png_write_end(png, job.info);
    return true;
}

// Clears the memory writer on every return path of encodeWebp, including the early ones.
struct WebpWriter {
    WebPMemoryWriter writer;
    WebpWriter() { WebPMemoryWriterInit(&writer); }
    ~WebpWriter() { WebPMemoryWriterClear(&writer); }
    WebpWriter(const WebpWriter&) = delete;
    WebpWriter& operator=(const WebpWriter&) = delete;
};

struct WebpPicture {
    WebPPicture picture;
    // The init result is kept; encodeWebp checks it before using the picture.
    bool ok = WebPPictureInit(&picture) != 0;
    ~WebpPicture() { WebPPictureFree(&picture); }
    WebpPicture() = default;
    WebpPicture(const WebpPicture&) = delete;
    WebpPicture& operator=(const WebpPicture&) = delete;
};

// The WebP file with an ICCP chunk added (the file becomes an extended one, VP8X).
QByteArray withWebpProfile(const QByteArray& webp, const QByteArray& icc) {
    const WebPData in{reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size())};
    WebPMux* mux = WebPMuxCreate(&in, 0);
    if (!mux)
        return {};
    const WebPData profile{reinterpret_cast<const uint8_t*>(icc.constData()), size_t(icc.size())};
    WebPData assembled;
    WebPDataInit(&assembled);
    QByteArray out;
    if (WebPMuxSetChunk(mux, "ICCP", &profile, 0) == WEBP_MUX_OK &&
        WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK)
        out = QByteArray(reinterpret_cast<const char*>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return out;
}

// BMP header fields are little-endian; p is left just past the bytes written.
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
    // An empty profile writes no APP2 segment.
    return encodeJpeg(picture, quality, QByteArray());
}

QByteArray encodeJpeg(const QImage& picture, int quality, const QByteArray& iccProfile) {
    if (picture.isNull())
        return {};
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return {};
    EncodeJob job;
    job.picture = &rgb;
    job.quality = quality;
    job.icc = &iccProfile;
    // Zeroed before use; jpeg_destroy_compress below runs after success and failure alike.
    std::memset(&job.cinfo, 0, sizeof job.cinfo);
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = onEncodeError;
    const bool ok = runJpegEncode(job);
    jpeg_destroy_compress(&job.cinfo);
    QByteArray bytes;
    // The buffer is copied only after a complete encode; std::free accepts a null buffer.
    if (ok && job.buffer)
        bytes = QByteArray(reinterpret_cast<const char*>(job.buffer), qsizetype(job.size));
    std::free(job.buffer);
    return bytes;
}

QByteArray encodeWebp(const QImage& picture, int quality, const QByteArray& iccProfile) {
    // Pictures over kMaxWebpSide on either side are refused here, before any conversion.
    if (picture.isNull() || picture.width() > kMaxWebpSide || picture.height() > kMaxWebpSide)
        return {};
    const bool alpha = hasTransparency(picture);
    const QImage src = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    WebPConfig config;
    if (src.isNull() || !WebPConfigInit(&config))
        return {};
    // Quality outside 0..100 is clamped, so 150 encodes as 100.
    config.quality = float(std::clamp(quality, 0, 100));
    config.thread_level = 0; // a batch encodes several pictures side by side already
    WebpPicture pic;
    WebpWriter writer;
    if (!pic.ok)
        return {};
    pic.picture.width = src.width();
    pic.picture.height = src.height();
    // The stride is passed explicitly, so any padding at the end of a row is skipped.
    const int imported = alpha
                             ? WebPPictureImportBGRA(&pic.picture, src.constBits(), int(src.bytesPerLine()))
                             : WebPPictureImportBGRX(&pic.picture, src.constBits(), int(src.bytesPerLine()));
    if (!imported)
        return {};
    pic.picture.writer = WebPMemoryWrite;
    pic.picture.custom_ptr = &writer.writer;
    // WebPEncode streams its output through WebPMemoryWrite into writer.
    if (!WebPEncode(&config, &pic.picture))
        return {};
    const QByteArray bytes(reinterpret_cast<const char*>(writer.writer.mem), qsizetype(writer.writer.size));
    // With a profile, an error while muxing also gives an empty result.
    return iccProfile.isEmpty() ? bytes : withWebpProfile(bytes, iccProfile);
}

QByteArray encodePng(const QImage& picture, const QByteArray& iccProfile) {
    if (picture.isNull())
        return {};
    const bool alpha = hasTransparency(picture);
    const QImage src = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (src.isNull())
        return {};
    QByteArray out;
    PngJob job;
    job.picture = &src;
    job.alpha = alpha;
    job.icc = &iccProfile;
    job.out = &out;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (!job.png)
        return {};
    job.info = png_create_info_struct(job.png);
    // runPngEncode runs only when the info struct exists; png_destroy_write_struct releases both
    // structs either way.
    const bool ok = job.info && runPngEncode(job);
    png_destroy_write_struct(&job.png, &job.info);
    return ok ? out : QByteArray();
}

// An empty encoding is never written. A bad_alloc from encoding or writing turns into false.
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

// Lays out a 14-byte file header and a 40-byte info header (54 bytes), then rows of 3-byte B, G, R
// padded to a multiple of 4. For 5 x 2 pixels, a row is 15 bytes rounded up to 16, giving 32 pixel
// bytes and an 86-byte file. Sizes beyond the 32-bit size field give an empty result.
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
    // Zero-filled, so the row padding and the zero header fields need no writes.
    QByteArray bytes(qsizetype(fileSize), '\0');
    char* p = bytes.data();
    *p++ = 'B', *p++ = 'M';
    put32(p, quint32(fileSize));
    put32(p, 0);
    put32(p, 54); // pixels follow the two headers
    // 40 is the size of the info header that follows.
    put32(p, 40);
    put32(p, quint32(w));
    put32(p, quint32(h)); // positive: bottom row first
    // One plane, 24 bits per pixel.
    put16(p, 1);
    put16(p, 24);
    put32(p, 0); // no compression
    put32(p, quint32(pixelBytes));
    put32(p, 3780); // 96 dpi in pixels per metre
    put32(p, 3780);
    // No palette colours used and none marked important.
    put32(p, 0);
    put32(p, 0);
    for (qint64 y = 0; y < h; ++y) {
        // Output row y takes source row h-1-y, since a positive height means the bottom row comes
        // first.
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
