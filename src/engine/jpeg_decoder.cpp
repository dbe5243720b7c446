// JPEG through libjpeg-turbo directly: DCT-scaled decoding (shrink on load), output
// straight into the QImage rows, EXIF orientation, and a strict view of damage.
//
// Damage shows differently in the two entropy codings. libjpeg warns when Huffman-coded
// data runs into a marker, and those warnings refuse the picture. Arithmetic-coded data
// may legitimately stop short (an encoder drops the zero bytes that end a scan), so the
// decoder pads with zeros at a marker and warns nothing; a scan cut short decodes into
// stripes of made-up colour. The watch on arithmetic-coded scans below tells the two
// apart by what the padding decodes to.

#include "engine/color_profile.h"
#include "engine/decoders_p.h"
#include "engine/picture_probe.h"
#include "engine/rotate.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <jpeglib.h>

// After jpeglib.h: the codes this library was built with depend on its configuration.
#include <jerror.h>
// The entropy decoder's decode_mcu hook, for watching arithmetic-coded scans.
#include <jpegint.h>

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
    case JWRN_MUST_RESYNC: // a restart marker missing or out of order
        manager->error = LoadError::CorruptData;
        std::longjmp(manager->jump, 1);
    default:
        break; // harmless: extraneous bytes, unknown JFIF version, bad ICC chunk ...
    }
}

// How many MCUs, after an arithmetic decoder has met a marker, may still differ from a
// flat continuation of the picture. Up to three bytes of real data remain in the
// decoder's register when it meets the marker; in valid files (photos, gradients, flat
// areas, sequential, progressive and with restart intervals) at most 10 MCUs after that
// point hold anything. The zero padding of a scan cut short goes on decoding colour
// changes in nearly every MCU. (A cut whose padding happens to decode flat looks like a
// valid end and loads: the two cannot be told apart.)
constexpr int kMaxChangesAfterData = 32;

// The state of the watch on the arithmetic-coded scan being decoded.
struct ArithmeticWatch {
    boolean (*decodeMcu)(j_decompress_ptr, JBLOCKROW*) = nullptr; // libjpeg's own
    int scan = -1;
    long mcus = 0;          // decoded in this scan
    bool outOfData = false; // the decoder met a marker in this scan or restart interval
    int changes = 0;        // MCUs since then that changed more than a flat continuation does
    JCOEF lastDc[MAX_COMPS_IN_SCAN] = {};
    JBLOCK before[D_MAX_BLOCKS_IN_MCU];
};

struct JpegJob {
    const QByteArray* bytes = nullptr;
    const DecodeSizeHint* hint = nullptr;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    ArithmeticWatch watch;
    QImage image;
    QSize sourceSize;
    int orientation = 1;
    // The embedded colour profile (malloc'd by libjpeg) and the conversion it gives.
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    bool iccDamaged = false;
    SrgbConversion conversion;
    bool cmyk = false; // CMYK rows are converted as they are read
};

[[noreturn]] void refuse(JpegJob& job, LoadError error) {
    job.err.error = error;
    std::longjmp(job.err.jump, 1);
}

// libjpeg's decode_mcu for an arithmetic-coded scan, checked. Once the decoder has met a
// marker, what it decodes comes from zero padding. Where the scan really ended there,
// that is a flat continuation: every block repeats the DC value before it (or leaves the
// coefficients of a progressive scan as they were) and adds no AC coefficient. Where it
// was cut short, the padding decodes into changes, and the picture is refused as soon
// as there are too many to come from the data still in the decoder.
boolean decodeMcuWatched(j_decompress_ptr cinfo, JBLOCKROW* blocks) {
    JpegJob& job = *static_cast<JpegJob*>(cinfo->client_data);
    ArithmeticWatch& w = job.watch;
    if (cinfo->input_scan_number != w.scan) {
        w.scan = cinfo->input_scan_number;
        w.mcus = 0;
    }
    // A restart interval starts afresh: new data, DC predictions back to 0.
    if (w.mcus == 0 || (cinfo->restart_interval != 0 && w.mcus % cinfo->restart_interval == 0)) {
        w.outOfData = false;
        w.changes = 0;
        std::fill(std::begin(w.lastDc), std::end(w.lastDc), JCOEF(0));
    }
    const int count = cinfo->blocks_in_MCU;
    const bool padding = w.outOfData;
    if (padding)
        for (int b = 0; b < count; ++b)
            std::memcpy(w.before[b], blocks[b], sizeof(JBLOCK));
    const boolean decoded = w.decodeMcu(cinfo, blocks);
    ++w.mcus;
    // Sequential scans and the first DC scan of a progressive picture store each DC value
    // as the previous one plus a difference; other scans refine coefficients in place.
    const bool dcDifferences = cinfo->Ss == 0 && cinfo->Ah == 0;
    bool changed = false;
    for (int b = 0; b < count; ++b) {
        const JCOEF* block = blocks[b][0];
        JCOEF& lastDc = w.lastDc[cinfo->MCU_membership[b]];
        if (padding) {
            changed = changed || (dcDifferences ? block[0] != lastDc : block[0] != w.before[b][0]) ||
                      std::memcmp(block + 1, w.before[b] + 1, sizeof(JBLOCK) - sizeof(JCOEF)) != 0;
        }
        if (dcDifferences)
            lastDc = block[0];
    }
    if (changed && ++w.changes > kMaxChangesAfterData)
        refuse(job, LoadError::CorruptData);
    if (cinfo->unread_marker != 0)
        w.outOfData = true;
    return decoded;
}

// Called by libjpeg before it decodes each row of MCUs; every scan sets its own
// decode_mcu when it starts, so the watch goes back in front of it here.
void watchArithmeticScans(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (!cinfo->arith_code || !cinfo->entropy || cinfo->entropy->decode_mcu == decodeMcuWatched)
        return;
    auto& watch = static_cast<JpegJob*>(cinfo->client_data)->watch;
    watch.decodeMcu = cinfo->entropy->decode_mcu;
    cinfo->entropy->decode_mcu = decodeMcuWatched;
}

// Huffman codes are at least one bit long, and every block of a sequential scan or of a
// progressive picture's first DC scan holds at least one: data after the first scan
// header shorter than one bit per block of that scan cannot be the picture the header
// declares. Refused before any memory is taken for it, with the code the decoder would
// give on reaching the end of the data (a marker there: damage; the file's end: cut short).
// Arithmetic coding can spend less than a bit on a block, so it has no such bound.
LoadError checkDataSuffices(const jpeg_decompress_struct& cinfo, const QByteArray& bytes) {
    if (cinfo.arith_code || cinfo.Ss != 0 || cinfo.Ah != 0)
        return LoadError::None;
    quint64 blocks = 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i)
        blocks += quint64(cinfo.cur_comp_info[i]->width_in_blocks) * cinfo.cur_comp_info[i]->height_in_blocks;
    if (quint64(cinfo.src->bytes_in_buffer) * 8 >= blocks)
        return LoadError::None;
    return bytes.endsWith("\xFF\xD9") ? LoadError::CorruptData : LoadError::Truncated;
}

// True when an APP2 segment announces an ICC profile chunk.
bool hasIccMarker(const jpeg_decompress_struct& cinfo) {
    static constexpr char kIccId[] = "ICC_PROFILE"; // with its closing NUL: 12 bytes
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 2 && m->data_length >= sizeof kIccId &&
            std::memcmp(m->data, kIccId, sizeof kIccId) == 0)
            return true;
    return false;
}

// Reads the embedded profile and prepares its conversion for the pixels the decode gives.
// A profile whose chunks do not fit together is dropped as damaged.
void prepareColourConversion(JpegJob& job) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    if (!jpeg_read_icc_profile(&cinfo, &job.icc, &job.iccLength)) {
        job.iccDamaged = hasIccMarker(cinfo);
        return;
    }
    ProfilePixels pixels = ProfilePixels::Bgrx;
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE)
        pixels = ProfilePixels::GreyBgrx;
    else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        pixels = cinfo.saw_Adobe_marker ? ProfilePixels::CmykInverted : ProfilePixels::Cmyk;
    const QByteArray icc =
        QByteArray::fromRawData(reinterpret_cast<const char*>(job.icc), qsizetype(job.iccLength));
    job.conversion = SrgbConversion::prepare(icc, pixels);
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
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF); // ICC profile chunks
    jpeg_read_header(&cinfo, TRUE);

    if (cinfo.image_width == 0 || cinfo.image_height == 0) {
        job.err.error = LoadError::CorruptData;
        return false;
    }
    if (!pictureFitsMemoryLimit(cinfo.image_width, cinfo.image_height)) {
        job.err.error = LoadError::TooLarge;
        return false;
    }
    if (const LoadError e = checkDataSuffices(cinfo, *job.bytes); e != LoadError::None) {
        job.err.error = e;
        return false;
    }
    prepareColourConversion(job);
    cinfo.client_data = &job;
    job.progress.progress_monitor = watchArithmeticScans;
    cinfo.progress = &job.progress;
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
    job.cmyk = cmyk;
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
        auto* out = reinterpret_cast<QRgb*>(job.image.scanLine(y));
        if (job.conversion.converts()) {
            job.conversion.convert(cmykRow[0], reinterpret_cast<uchar*>(out), qsizetype(cinfo.output_width));
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
                out[x] |= 0xFF000000u;
            continue;
        }
        // Without a profile: Adobe writes CMYK inverted (0 = full ink); that is what nearly every CMYK JPEG
        // is.
        const bool inverted = cinfo.saw_Adobe_marker;
        const uchar* in = cmykRow[0];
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
    std::memset(&job.progress, 0, sizeof job.progress);
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = onJpegError;
    job.err.pub.emit_message = onJpegMessage;
    job.err.error = LoadError::None;

    const bool ok = runJpegDecode(job);
    jpeg_destroy_decompress(&job.cinfo);
    std::free(job.icc);
    if (!ok) {
        DecodedPicture failed =
            decodeFailure(job.err.error == LoadError::None ? LoadError::CorruptData : job.err.error);
        return failed;
    }
    DecodedPicture result;
    result.sourceSize = job.sourceSize;
    result.profile = job.iccDamaged ? ProfileOutcome::Damaged : job.conversion.outcome();
    if (job.conversion.converts() && !job.cmyk && !job.conversion.convert(job.image))
        return decodeFailure(LoadError::OutOfMemory);
    result.image = applyExifOrientation(job.image, job.orientation);
    if (result.image.isNull())
        return decodeFailure(LoadError::OutOfMemory);
    return result;
}

} // namespace mevo::detail
