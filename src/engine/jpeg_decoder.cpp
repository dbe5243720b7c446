// JPEG through libjpeg-turbo directly: DCT-scaled decoding (shrink on load), output
// straight into the QImage rows, EXIF orientation, and a strict view of damage.

#include "engine/decoders_p.h"
#include "engine/picture_probe.h"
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

struct JpegJob {
    const QByteArray* bytes = nullptr;
    const DecodeSizeHint* hint = nullptr;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    QImage image;
    QSize sourceSize;
    int orientation = 1;
};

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
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m && job.orientation == 1; m = m->next)
        if (m->marker == JPEG_APP0 + 1)
            job.orientation = exifOrientation(m->data, m->data_length);
    const bool swapped = job.orientation >= 5;
    const QSize full(int(cinfo.image_width), int(cinfo.image_height));
    job.sourceSize = swapped ? full.transposed() : full;
    QSize wanted = *job.hint ? (*job.hint)(job.sourceSize) : QSize();
    if (swapped)
        wanted.transpose();
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(jpegScaleDenominator(full, wanted));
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
