// JPEG through libjpeg-turbo directly: DCT-scaled decoding (shrink on load), output
// straight into the QImage rows, EXIF orientation, and a strict view of damage.

#include "engine/decoders_p.h"
#include "engine/rotate.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <jpeglib.h>

// After jpeglib.h: the codes this library was built with depend on its configuration.
#include <jerror.h>

namespace mevo::detail {

// The codecs read and write QImage's 32-bit pixels as bytes blue, green, red, alpha.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    LoadError error;
};

LoadError classifyJpegError(int code) {
    switch (code) {
    case JERR_OUT_OF_MEMORY:
        return LoadError::OutOfMemory;
    case JERR_NO_BACKING_STORE: // needs more working memory than kMaxPictureBytes
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
        return LoadError::TooLarge;
    case JERR_BAD_PRECISION:
    case JERR_NOT_COMPILED:
    case JERR_ARITH_NOTIMPL:
    case JERR_NO_ARITH_TABLE:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_SOF_UNSUPPORTED:
        return LoadError::Unsupported;
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF:
        return LoadError::Truncated;
    default:
        return LoadError::CorruptData;
    }
}

[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    manager->error = classifyJpegError(cinfo->err->msg_code);
    std::longjmp(manager->jump, 1);
}

// libjpeg goes on after damage in the entropy-coded data and fills what it could not
// decode with grey or garbage. Those pictures are refused rather than saved half grey.
void onJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return; // trace messages
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
        manager->error = LoadError::Truncated;
        std::longjmp(manager->jump, 1);
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
        manager->error = LoadError::CorruptData;
        std::longjmp(manager->jump, 1);
    default:
        break; // harmless: extraneous bytes, unknown JFIF version, bad ICC chunk ...
    }
}

quint16 read16(const uchar* p, bool bigEndian) {
    return bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
}

quint32 read32(const uchar* p, bool bigEndian) {
    return bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                     : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

// The orientation tag (0x0112) of IFD0 in an APP1 "Exif" segment; 1 when there is none.
int exifOrientation(const jpeg_saved_marker_ptr markers) {
    for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        const uchar* tiff = m->data + 6;
        const quint32 size = m->data_length - 6;
        bool big;
        if (std::memcmp(tiff, "MM", 2) == 0)
            big = true;
        else if (std::memcmp(tiff, "II", 2) == 0)
            big = false;
        else
            continue;
        if (read16(tiff + 2, big) != 42)
            continue;
        const quint32 ifd = read32(tiff + 4, big);
        if (ifd > size - 2)
            continue;
        const quint32 count = read16(tiff + ifd, big);
        for (quint32 i = 0; i < count; ++i) {
            const quint64 entry = quint64(ifd) + 2 + 12 * quint64(i);
            if (entry + 12 > size)
                break;
            const uchar* e = tiff + entry;
            if (read16(e, big) == 0x0112 && read16(e + 2, big) == 3 /* SHORT */) {
                const int value = read16(e + 8, big);
                return value >= 1 && value <= 8 ? value : 1;
            }
        }
    }
    return 1;
}

struct JpegJob {
    const QByteArray* bytes = nullptr;
    const DecodeSizeHint* hint = nullptr;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    QImage image;
    QSize sourceSize;
    int orientation = 1;
};

// The largest reduction of 1/2, 1/4, 1/8 that keeps the decoded picture at least twice the
// wanted size in both directions; 1 when none does.
unsigned chooseDenominator(QSize full, QSize wanted) {
    if (wanted.isEmpty())
        return 1;
    for (unsigned d : {8u, 4u, 2u}) {
        const qint64 w = (full.width() + d - 1) / d, h = (full.height() + d - 1) / d;
        if (w >= 2 * qint64(wanted.width()) && h >= 2 * qint64(wanted.height()))
            return d;
    }
    return 1;
}

inline uchar mul255(unsigned a, unsigned b) {
    return uchar((a * b + 127) / 255);
}

// All libjpeg calls live here: libjpeg reports errors by longjmp back to the setjmp
// below, so this frame holds no object with a destructor.
bool runJpegDecode(JpegJob& job) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    if (setjmp(job.err.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(job.bytes->constData()),
                 static_cast<unsigned long>(job.bytes->size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    if (cinfo.image_width == 0 || cinfo.image_height == 0) {
        job.err.error = LoadError::CorruptData;
        return false;
    }
    if (!pictureFitsMemoryLimit(cinfo.image_width, cinfo.image_height)) {
        job.err.error = LoadError::TooLarge;
        return false;
    }
    job.orientation = exifOrientation(cinfo.marker_list);
    const bool swapped = job.orientation >= 5;
    const QSize full(int(cinfo.image_width), int(cinfo.image_height));
    job.sourceSize = swapped ? full.transposed() : full;
    QSize wanted = *job.hint ? (*job.hint)(job.sourceSize) : QSize();
    if (swapped)
        wanted.transpose();
    cinfo.scale_num = 1;
    cinfo.scale_denom = chooseDenominator(full, wanted);
    // A reduced decode is resampled further anyway: the plain chroma upsampling (and the
    // merged colour conversion it allows) costs nothing visible there and saves about a
    // sixth of the decode. Luma is untouched by it.
    if (cinfo.scale_denom > 1)
        cinfo.do_fancy_upsampling = FALSE;
    // Progressive pictures keep all coefficients in memory; past the limit libjpeg would
    // want a backing store, which this build has not, and stops with an error.
    cinfo.mem->max_memory_to_use = kMaxPictureBytes;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA; // BGRA with A = 0xFF is Format_RGB32
    jpeg_start_decompress(&cinfo);

    job.image = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (job.image.isNull()) {
        job.err.error = LoadError::OutOfMemory;
        return false;
    }
    JSAMPARRAY cmykRow = nullptr;
    if (cmyk)
        cmykRow = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                             cinfo.output_width * 4, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        if (!cmyk) {
            JSAMPROW row = job.image.scanLine(y);
            jpeg_read_scanlines(&cinfo, &row, 1);
            continue;
        }
        jpeg_read_scanlines(&cinfo, cmykRow, 1);
        // Adobe writes CMYK inverted (0 = full ink); that is what nearly every CMYK JPEG is.
        const bool inverted = cinfo.saw_Adobe_marker;
        const uchar* in = cmykRow[0];
        auto* out = reinterpret_cast<QRgb*>(job.image.scanLine(y));
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x, in += 4) {
            const unsigned c = inverted ? in[0] : 255 - in[0], m = inverted ? in[1] : 255 - in[1];
            const unsigned ye = inverted ? in[2] : 255 - in[2], k = inverted ? in[3] : 255 - in[3];
            out[x] = qRgb(mul255(c, k), mul255(m, k), mul255(ye, k));
        }
    }
    // jpeg_finish_decompress is left out on purpose: every pixel has been read, and a file
    // that merely lacks its end marker is not damaged.
    return true;
}

} // namespace

DecodedPicture decodeJpeg(const QByteArray& bytes, const DecodeSizeHint& hint) {
    JpegJob job;
    job.bytes = &bytes;
    job.hint = &hint;
    std::memset(&job.cinfo, 0, sizeof job.cinfo);
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = onJpegError;
    job.err.pub.emit_message = onJpegMessage;
    job.err.error = LoadError::None;

    const bool ok = runJpegDecode(job);
    jpeg_destroy_decompress(&job.cinfo);
    if (!ok) {
        DecodedPicture failed =
            decodeFailure(job.err.error == LoadError::None ? LoadError::CorruptData : job.err.error);
        return failed;
    }
    DecodedPicture result;
    result.sourceSize = job.sourceSize;
    result.image = applyExifOrientation(job.image, job.orientation);
    if (result.image.isNull())
        return decodeFailure(LoadError::OutOfMemory);
    return result;
}

} // namespace mevo::detail
