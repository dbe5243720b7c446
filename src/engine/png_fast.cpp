// The whole-buffer PNG path: the common 8-bit, non-interlaced PNGs are read straight from
// the file's bytes, inflated with libdeflate in one call and unfiltered into the QImage.
//
// It returns a picture only when libpng's simplified API (decodePngLibpng) would return
// exactly the same pixels; for everything else, damaged files included, it declines and
// decodePng() hands the file to libpng, so failures keep libpng's error codes.
//
// When the simplified API leaves 8-bit samples untouched: it reads 8-bit data with an
// output gamma of sRGB (2.2) and corrects only when the file gamma times 2.2 differs from
// 1 by more than 5% (png_gamma_threshold). Without gAMA the file gamma defaults to
// 1/2.2; sRGB and iCCP (libpng does no colour management, it only recognises the sRGB
// profile) can only set 1/2.2; cHRM changes nothing for colour output. So every gAMA
// chunk must hold a value close to 1/2.2 (even one libpng ignores, to stay on the safe
// side); any other gAMA declines. Expansion (palette, tRNS), grey to RGB, the opaque
// filler and the BGR swap are exact byte moves, reproduced here.
//
// What libpng checks and this path therefore requires (else it declines): the signature;
// IHDR first, 13 bytes, valid CRC, at most 1,000,000 pixels a side (libpng's user
// limits); only known critical chunks before the image data, each with a valid CRC;
// no chunk over 8,000,000 bytes (PNG_USER_CHUNK_MALLOC_MAX); the IDAT chunks in one run
// with valid CRCs; a zlib stream that inflates to exactly the image's filtered size and
// ends with a correct Adler-32; filter types 0-4; palette indices inside the palette.

#include "engine/decoders_p.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MEVO_PNG_FAST_X86 1
#endif

namespace mevo::detail {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

constexpr quint32 tag(const char (&name)[5]) {
    return quint32(uchar(name[0])) << 24 | quint32(uchar(name[1])) << 16 | quint32(uchar(name[2])) << 8 |
           quint32(uchar(name[3]));
}

constexpr quint32 kIHDR = tag("IHDR"), kPLTE = tag("PLTE"), kIDAT = tag("IDAT"), kTRNS = tag("tRNS"),
                  kGAMA = tag("gAMA");

// libpng's defaults: PNG_USER_WIDTH_MAX / PNG_USER_HEIGHT_MAX and PNG_USER_CHUNK_MALLOC_MAX.
constexpr quint32 kLibpngMaxSide = 1000000;
constexpr quint32 kLibpngMaxChunk = 8000000;
// gAMA values (times 100000) whose product with 2.2 stays well inside libpng's 5% band.
constexpr quint32 kSafeGammaLow = 44000, kSafeGammaHigh = 47000;

inline quint32 be32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

inline bool isLetter(uchar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct Chunk {
    quint32 type = 0;
    const uchar* data = nullptr;
    quint32 length = 0;
    bool crcOk = false;
};

// Reads the chunk at `pos`; false when it does not fit in the buffer or is malformed.
bool readChunk(const uchar* file, size_t size, size_t pos, Chunk& chunk) {
    if (pos > size || size - pos < 12)
        return false;
    const quint32 length = be32(file + pos);
    if (length > kLibpngMaxChunk || size - pos - 12 < length)
        return false;
    const uchar* name = file + pos + 4;
    if (!isLetter(name[0]) || !isLetter(name[1]) || !isLetter(name[2]) || !isLetter(name[3]))
        return false;
    chunk.type = be32(name);
    chunk.data = name + 4;
    chunk.length = length;
    chunk.crcOk = libdeflate_crc32(0, name, size_t(length) + 4) == be32(chunk.data + length);
    return true;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uchar, FreeDeleter>;

struct DeflateDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// ---------------------------------------------------------------------------------------
// Unfiltering. Every source pixel becomes one 4-byte group B,G,R,x of the output row
// (grey is repeated into B, G and R; x is alpha or a don't-care byte). PNG filters work
// byte by byte on the byte one pixel to the left and the byte above, so running them on
// these groups, with the previous output row as "above", gives the same bytes as
// unfiltering the file's layout and converting afterwards. `orMask` (0xFF000000 without
// an alpha channel) is applied when storing; it only touches the don't-care byte.

enum class Layout { Grey = 1, GreyAlpha = 2, Rgb = 3, Rgba = 4 };

inline quint32 expandPixel(const uchar* in, Layout layout) {
    switch (layout) {
    case Layout::Grey:
        return quint32(in[0]) * 0x010101u;
    case Layout::GreyAlpha:
        return quint32(in[0]) * 0x010101u | quint32(in[1]) << 24;
    case Layout::Rgb:
        return quint32(in[2]) | quint32(in[1]) << 8 | quint32(in[0]) << 16;
    case Layout::Rgba:
        break;
    }
    return quint32(in[2]) | quint32(in[1]) << 8 | quint32(in[0]) << 16 | quint32(in[3]) << 24;
}

inline uchar paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// The portable version, also the reference for the SIMD one.
void unfilterRowScalar(int filter, const uchar* in, const uchar* prev, uchar* out, int width, Layout layout,
                       quint32 orMask) {
    uchar left[4] = {0, 0, 0, 0}, upLeft[4] = {0, 0, 0, 0};
    const int step = int(layout);
    for (int x = 0; x < width; ++x) {
        const quint32 e = expandPixel(in + size_t(x) * size_t(step), layout);
        uchar px[4];
        for (int k = 0; k < 4; ++k) {
            const uchar raw = uchar(e >> (8 * k));
            const uchar up = prev[4 * size_t(x) + size_t(k)];
            uchar v = raw;
            switch (filter) {
            case 1:
                v = uchar(raw + left[k]);
                break;
            case 2:
                v = uchar(raw + up);
                break;
            case 3:
                v = uchar(raw + ((left[k] + up) >> 1));
                break;
            case 4:
                v = uchar(raw + paeth(left[k], up, upLeft[k]));
                break;
            default:
                break;
            }
            px[k] = v;
            left[k] = v;
            upLeft[k] = up;
        }
        quint32 word = quint32(px[0]) | quint32(px[1]) << 8 | quint32(px[2]) << 16 | quint32(px[3]) << 24;
        word |= orMask;
        std::memcpy(out + 4 * size_t(x), &word, 4);
    }
}

#if MEVO_PNG_FAST_X86

// Reads 4 pixels of the file's layout (16 bytes may be read) as 4 B,G,R,x groups.
__attribute__((target("ssse3"))) inline __m128i expand4(const uchar* in, __m128i shuffle) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), shuffle);
}

__attribute__((target("ssse3"))) inline void storePixels(uchar* out, __m128i v, int count) {
    if (count >= 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    else {
        alignas(16) uchar tmp[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(tmp), v);
        std::memcpy(out, tmp, size_t(count) * 4);
    }
}

// `in` must be readable 16 bytes past the row, `prev` 16 bytes past 4 * width.
__attribute__((target("ssse3"))) void unfilterRowSsse3(int filter, const uchar* in, const uchar* prev,
                                                        uchar* out, int width, Layout layout,
                                                        quint32 orMask) {
    static const __m128i shuffles[5] = {
        _mm_setzero_si128(),
        _mm_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1),
        _mm_setr_epi8(0, 0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6, 6, 6, 7),
        _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1),
        _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15),
    };
    const __m128i shuffle = shuffles[int(layout)];
    const __m128i mask = _mm_set1_epi32(int(orMask));
    const size_t step = size_t(layout) * 4; // input bytes per 4 pixels
    const uchar* src = in;
    switch (filter) {
    case 0:
        for (int x = 0; x < width; x += 4, src += step)
            storePixels(out + 4 * size_t(x), _mm_or_si128(expand4(src, shuffle), mask), width - x);
        break;
    case 2:
        for (int x = 0; x < width; x += 4, src += step) {
            const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + 4 * size_t(x)));
            storePixels(out + 4 * size_t(x), _mm_or_si128(_mm_add_epi8(expand4(src, shuffle), up), mask),
                        width - x);
        }
        break;
    case 1: {
        __m128i carry = _mm_setzero_si128();
        for (int x = 0; x < width; x += 4, src += step) {
            __m128i v = expand4(src, shuffle);
            v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
            v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
            v = _mm_add_epi8(v, carry);
            carry = _mm_shuffle_epi32(v, 0xFF);
            storePixels(out + 4 * size_t(x), _mm_or_si128(v, mask), width - x);
        }
        break;
    }
    case 3: {
        const __m128i one = _mm_set1_epi8(1);
        const __m128i lane0 = _mm_setr_epi32(-1, 0, 0, 0);
        __m128i a = _mm_setzero_si128();
        for (int x = 0; x < width; x += 4, src += step) {
            __m128i e = expand4(src, shuffle);
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + 4 * size_t(x)));
            __m128i result = _mm_setzero_si128();
            for (int k = 0; k < 4; ++k) {
                // floor((a + b) / 2) = rounded-up average minus the lost low bit
                const __m128i avg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
                a = _mm_and_si128(_mm_add_epi8(e, avg), lane0);
                // pixel k enters at the top and moves down one lane per step: it ends in lane k
                result = _mm_or_si128(_mm_srli_si128(result, 4), _mm_slli_si128(a, 12));
                e = _mm_srli_si128(e, 4);
                b = _mm_srli_si128(b, 4);
            }
            storePixels(out + 4 * size_t(x), _mm_or_si128(result, mask), width - x);
        }
        break;
    }
    case 4: {
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_set1_epi16(0xFF);
        __m128i a = zero, c = zero; // 16-bit lanes, pixel in the low 4
        for (int x = 0; x < width; x += 4, src += step) {
            const __m128i e8 = expand4(src, shuffle);
            const __m128i up8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + 4 * size_t(x)));
            const __m128i eLo = _mm_unpacklo_epi8(e8, zero), eHi = _mm_unpackhi_epi8(e8, zero);
            const __m128i bLo = _mm_unpacklo_epi8(up8, zero), bHi = _mm_unpackhi_epi8(up8, zero);
            const __m128i es[4] = {eLo, _mm_srli_si128(eLo, 8), eHi, _mm_srli_si128(eHi, 8)};
            const __m128i bs[4] = {bLo, _mm_srli_si128(bLo, 8), bHi, _mm_srli_si128(bHi, 8)};
            __m128i r[4];
            for (int k = 0; k < 4; ++k) {
                const __m128i b = bs[k];
                const __m128i bc = _mm_sub_epi16(b, c);
                const __m128i pa = _mm_abs_epi16(bc);
                const __m128i ac = _mm_sub_epi16(a, c);
                const __m128i pb = _mm_abs_epi16(ac);
                const __m128i pc = _mm_abs_epi16(_mm_add_epi16(ac, bc));
                const __m128i smallest = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
                const __m128i useA = _mm_cmpeq_epi16(smallest, pa);
                const __m128i useB = _mm_cmpeq_epi16(smallest, pb);
                const __m128i bOrC = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c));
                const __m128i pred = _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, bOrC));
                a = _mm_and_si128(_mm_add_epi16(es[k], pred), low);
                c = b;
                r[k] = a;
            }
            const __m128i v = _mm_packus_epi16(_mm_unpacklo_epi64(r[0], r[1]), _mm_unpacklo_epi64(r[2], r[3]));
            storePixels(out + 4 * size_t(x), _mm_or_si128(v, mask), width - x);
        }
        break;
    }
    default:
        break;
    }
}

bool cpuHasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

#endif

void unfilterRow(int filter, const uchar* in, const uchar* prev, uchar* out, int width, Layout layout,
                 quint32 orMask, bool allowSimd) {
#if MEVO_PNG_FAST_X86
    if (allowSimd && cpuHasSsse3()) {
        unfilterRowSsse3(filter, in, prev, out, width, layout, orMask);
        return;
    }
#endif
    (void)allowSimd;
    unfilterRowScalar(filter, in, prev, out, width, layout, orMask);
}

// Palette indices: one byte per pixel, unfiltered in the file's own layout.
void unfilterIndexRow(int filter, const uchar* in, const uchar* prev, uchar* out, int width) {
    switch (filter) {
    case 0:
        std::memcpy(out, in, size_t(width));
        break;
    case 1: {
        uchar left = 0;
        for (int x = 0; x < width; ++x)
            out[x] = left = uchar(in[x] + left);
        break;
    }
    case 2:
        for (int x = 0; x < width; ++x)
            out[x] = uchar(in[x] + prev[x]);
        break;
    case 3: {
        uchar left = 0;
        for (int x = 0; x < width; ++x)
            out[x] = left = uchar(in[x] + ((left + prev[x]) >> 1));
        break;
    }
    case 4: {
        uchar left = 0, upLeft = 0;
        for (int x = 0; x < width; ++x) {
            out[x] = left = uchar(in[x] + paeth(left, prev[x], upLeft));
            upLeft = prev[x];
        }
        break;
    }
    default:
        break;
    }
}

struct Header {
    quint32 width = 0, height = 0;
    int colorType = 0;
};

struct Ancillary {
    int paletteSize = 0;
    quint32 palette[256] = {}; // B,G,R,A words
    bool hasTrns = false;
    quint32 trnsKey = 0; // B,G,R word for grey and RGB
};

void freeBuffer(void* p) {
    std::free(p);
}

} // namespace

bool decodePngFast(const QByteArray& bytes, DecodedPicture& result, bool allowSimd) {
    static const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* file = reinterpret_cast<const uchar*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    if (size < 8 || std::memcmp(file, kSignature, 8) != 0)
        return false;

    // IHDR
    size_t pos = 8;
    Chunk chunk;
    if (!readChunk(file, size, pos, chunk) || chunk.type != kIHDR || chunk.length != 13 || !chunk.crcOk)
        return false;
    Header h;
    h.width = be32(chunk.data);
    h.height = be32(chunk.data + 4);
    const int bitDepth = chunk.data[8];
    h.colorType = chunk.data[9];
    if (bitDepth != 8 || chunk.data[10] != 0 || chunk.data[11] != 0 || chunk.data[12] != 0)
        return false; // other depths, unknown methods and interlacing go to libpng
    if (h.colorType != 0 && h.colorType != 2 && h.colorType != 3 && h.colorType != 4 && h.colorType != 6)
        return false;
    if (h.width == 0 || h.height == 0 || h.width > kLibpngMaxSide || h.height > kLibpngMaxSide ||
        !pictureFitsMemoryLimit(h.width, h.height))
        return false;
    pos += 12 + chunk.length;

    // Chunks before the image data.
    Ancillary anc;
    bool sawPlte = false;
    for (;;) {
        if (!readChunk(file, size, pos, chunk))
            return false;
        if (chunk.type == kIDAT)
            break;
        const bool critical = (chunk.type & 0x20000000u) == 0;
        if (chunk.type == kPLTE) {
            if (!chunk.crcOk || sawPlte || h.colorType == 0 || h.colorType == 4 || chunk.length == 0 ||
                chunk.length > 768 || chunk.length % 3 != 0 || anc.hasTrns)
                return false;
            sawPlte = true;
            anc.paletteSize = int(chunk.length / 3);
            for (int i = 0; i < anc.paletteSize; ++i) {
                const uchar* c = chunk.data + 3 * i;
                anc.palette[i] = 0xFF000000u | quint32(c[0]) << 16 | quint32(c[1]) << 8 | quint32(c[2]);
            }
        } else if (chunk.type == kTRNS) {
            if (!chunk.crcOk || anc.hasTrns)
                return false;
            const uchar* d = chunk.data;
            if (h.colorType == 0) {
                if (chunk.length != 2 || d[0] != 0)
                    return false;
                anc.trnsKey = quint32(d[1]) * 0x010101u;
            } else if (h.colorType == 2) {
                if (chunk.length != 6 || d[0] != 0 || d[2] != 0 || d[4] != 0)
                    return false;
                anc.trnsKey = quint32(d[1]) << 16 | quint32(d[3]) << 8 | quint32(d[5]);
            } else if (h.colorType == 3) {
                if (!sawPlte || chunk.length == 0 || int(chunk.length) > anc.paletteSize)
                    return false;
                for (quint32 i = 0; i < chunk.length; ++i)
                    anc.palette[i] = (anc.palette[i] & 0x00FFFFFFu) | quint32(d[i]) << 24;
            } else {
                return false; // libpng ignores tRNS with an alpha channel; rare, leave it to libpng
            }
            anc.hasTrns = true;
        } else if (chunk.type == kGAMA) {
            if (chunk.length != 4)
                return false;
            const quint32 gamma = be32(chunk.data);
            if (gamma < kSafeGammaLow || gamma > kSafeGammaHigh)
                return false;
        } else if (critical) {
            return false; // IHDR again, IEND before the data, unknown critical chunks
        }
        // sRGB, iCCP, cHRM and all other ancillary chunks leave the pixels alone.
        pos += 12 + chunk.length;
    }
    if (h.colorType == 3 && !sawPlte)
        return false;

    // The run of IDAT chunks.
    const size_t firstIdat = pos;
    size_t compressedSize = 0;
    int idatCount = 0;
    const uchar* single = nullptr;
    while (readChunk(file, size, pos, chunk) && chunk.type == kIDAT) {
        if (!chunk.crcOk)
            return false;
        compressedSize += chunk.length;
        single = chunk.data;
        ++idatCount;
        pos += 12 + chunk.length;
    }
    if (compressedSize < 2)
        return false;

    const int channels = h.colorType == 0 ? 1 : h.colorType == 2 ? 3 : h.colorType == 3 ? 1 : h.colorType == 4 ? 2 : 4;
    const size_t width = h.width, height = h.height;
    const size_t rowBytes = width * size_t(channels);
    const size_t filteredSize = height * (rowBytes + 1);

    // zlib reads the image row by row inside libpng and keeps only the window that the
    // stream header announces; libdeflate sees all output. They agree when the window is
    // 32 KiB or holds the whole output.
    Buffer joined;
    const uchar* compressed = single;
    if (idatCount > 1) {
        joined.reset(static_cast<uchar*>(std::malloc(compressedSize)));
        if (!joined)
            return false;
        uchar* dst = joined.get();
        for (size_t p = firstIdat; readChunk(file, size, p, chunk) && chunk.type == kIDAT; p += 12 + chunk.length) {
            if (chunk.length)
                std::memcpy(dst, chunk.data, chunk.length);
            dst += chunk.length;
        }
        compressed = joined.get();
    }
    const int windowLog = (compressed[0] >> 4) + 8;
    if (windowLog < 15 && filteredSize > (size_t(1) << windowLog))
        return false;

    // One buffer for the pixels, with the filtered rows inflated into its end: pixel row
    // y (4 * width bytes at 4 * width * y) never reaches filtered row y + 1.
    const size_t stride = 4 * width;
    const size_t pixelBytes = stride * height;
    const size_t total = std::max(pixelBytes, filteredSize);
    constexpr size_t kSlack = 64; // SIMD reads run up to 16 bytes past a row
    Buffer pixels(static_cast<uchar*>(std::malloc(total + kSlack)));
    if (!pixels)
        return false;
    std::memset(pixels.get() + total, 0, kSlack);
    uchar* filtered = pixels.get() + (total - filteredSize);

    {
        std::unique_ptr<libdeflate_decompressor, DeflateDeleter> inflater(libdeflate_alloc_decompressor());
        if (!inflater)
            return false;
        if (libdeflate_zlib_decompress(inflater.get(), compressed, compressedSize, filtered, filteredSize,
                                       nullptr) != LIBDEFLATE_SUCCESS)
            return false;
    }
    joined.reset();

    // Scratch: the current filtered row (copied out, since pixel rows overwrite it), a
    // zero row above the first one, and for palettes two rows of indices.
    const size_t scratchRow = std::max(rowBytes, stride) + kSlack;
    Buffer scratch(static_cast<uchar*>(std::calloc(4, scratchRow)));
    if (!scratch)
        return false;
    uchar* rowCopy = scratch.get();
    uchar* zeroRow = scratch.get() + scratchRow;
    uchar* indexRows[2] = {scratch.get() + 2 * scratchRow, scratch.get() + 3 * scratchRow};

    const bool alphaChannel = h.colorType == 4 || h.colorType == 6;
    const bool hasAlpha = alphaChannel || anc.hasTrns;
    const Layout layout = h.colorType == 0 ? Layout::Grey
                          : h.colorType == 2 ? Layout::Rgb
                          : h.colorType == 4 ? Layout::GreyAlpha
                                             : Layout::Rgba;
    const quint32 orMask = alphaChannel ? 0u : 0xFF000000u;
    const int w = int(width);
    uchar* base = pixels.get();

    for (size_t y = 0; y < height; ++y) {
        const uchar* src = filtered + y * (rowBytes + 1);
        const int filter = src[0];
        if (filter > 4)
            return false; // libpng: "bad adaptive filter value"
        std::memcpy(rowCopy, src + 1, rowBytes);
        uchar* out = base + y * stride;
        if (h.colorType == 3) {
            uchar* cur = indexRows[y & 1];
            const uchar* prev = y ? indexRows[(y - 1) & 1] : zeroRow;
            unfilterIndexRow(filter, rowCopy, prev, cur, w);
            uchar highest = 0;
            for (int x = 0; x < w; ++x)
                highest = std::max(highest, cur[x]);
            if (highest >= anc.paletteSize)
                return false; // libpng's handling of indices past the palette is its own
            auto* outWords = reinterpret_cast<quint32*>(out);
            for (int x = 0; x < w; ++x)
                outWords[x] = anc.palette[cur[x]];
            continue;
        }
        const uchar* prev = y ? out - stride : zeroRow;
        unfilterRow(filter, rowCopy, prev, out, w, layout, orMask, allowSimd);
        if (anc.hasTrns) {
            auto* outWords = reinterpret_cast<quint32*>(out);
            for (int x = 0; x < w; ++x)
                if ((outWords[x] & 0x00FFFFFFu) == anc.trnsKey)
                    outWords[x] &= 0x00FFFFFFu;
        }
    }

    uchar* data = pixels.release();
    QImage image(data, w, int(height), qsizetype(stride), hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                 freeBuffer, data);
    if (image.isNull()) {
        std::free(data);
        return false;
    }
    result = DecodedPicture();
    result.sourceSize = image.size();
    result.image = std::move(image);
    return true;
}

} // namespace mevo::detail
