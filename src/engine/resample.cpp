#include "engine/resample.h"
#include "engine/resample_p.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include <QColor>
#include <immintrin.h>

namespace mevo {

namespace {

// Weights are fixed point with 14 fraction bits: a weight fits a 16-bit integer and a
// sum of weighted bytes fits 32 bits with room to spare.
constexpr int kFractionBits = 14;
constexpr int kOne = 1 << kFractionBits;

double lanczos3(double x) {
    x = std::abs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// The filter of one direction: for every output position the first source position and
// `taps` weights (zero-padded), computed once per pair of sizes.
struct Filter {
    int taps = 0;
    std::vector<int> first;
    std::vector<std::int16_t> weights; // output position * taps + tap

    // `extent` is how many source units the `in` pixels span (normally `in` itself).
    Filter(int in, int out, double extent) : first(size_t(out)) {
        const double scale = extent / out;
        const double widen = std::max(scale, 1.0);
        const double support = 3.0 * widen;
        // Rounded up to whole groups of four for the vector form of the horizontal pass;
        // the extra weights are 0.
        taps = (int(std::ceil(support)) * 2 + 1 + 3) / 4 * 4;
        weights.assign(size_t(out) * size_t(taps), 0);
        std::vector<double> w(static_cast<size_t>(taps));
        for (int i = 0; i < out; ++i) {
            const double centre = (i + 0.5) * scale;
            const int lo = std::max(0, int(std::floor(centre - support)));
            const int hi = std::min(in, int(std::ceil(centre + support)));
            int count = std::min(hi - lo, taps);
            double sum = 0;
            for (int k = 0; k < count; ++k)
                sum += w[size_t(k)] = lanczos3((lo + k + 0.5 - centre) / widen);
            // Trim zero weights at both ends so that the taps stay inside the window.
            int start = 0;
            while (start < count - 1 && w[size_t(start)] == 0.0)
                ++start;
            while (count - 1 > start && w[size_t(count - 1)] == 0.0)
                --count;
            first[size_t(i)] = lo + start;
            std::int16_t* fixed = &weights[size_t(i) * size_t(taps)];
            int total = 0, largest = start;
            for (int k = start; k < count; ++k) {
                const int v = int(std::lround(w[size_t(k)] / sum * kOne));
                fixed[k - start] = std::int16_t(v);
                total += v;
                if (w[size_t(k)] > w[size_t(largest)])
                    largest = k;
            }
            // The weights must add up to exactly one, or flat areas would drift.
            fixed[largest - start] = std::int16_t(fixed[largest - start] + (kOne - total));
        }
    }
};

inline std::uint8_t toByte(std::int32_t sum) {
    const std::int32_t v = (sum + (kOne >> 1)) >> kFractionBits;
    return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Vertical pass over one output row: a weighted sum of whole source rows. The inner loop
// runs over contiguous bytes into a row of sums and vectorises.
void verticalRowPlain(const std::uint8_t* const* rows, const std::int16_t* weights, int taps, std::int32_t* acc,
                      std::uint8_t* out, std::ptrdiff_t begin, std::ptrdiff_t end) {
    for (std::ptrdiff_t i = begin; i < end; ++i)
        acc[i] = 0;
    for (int k = 0; k < taps; ++k) {
        const std::int32_t w = weights[k];
        if (w == 0)
            continue;
        const std::uint8_t* row = rows[k];
        for (std::ptrdiff_t i = begin; i < end; ++i)
            acc[i] += w * row[i];
    }
    for (std::ptrdiff_t i = begin; i < end; ++i)
        out[i] = toByte(acc[i]);
}

// The same sums 32 bytes at a time with the sums kept in registers: the bytes of two rows
// interleaved and multiplied-and-added with their pair of weights. Integer sums, so the
// result is identical to the plain form. `taps` is even.
[[gnu::target("avx2")]] std::ptrdiff_t verticalRowAvx2(const std::uint8_t* const* rows,
                                                        const std::int16_t* weights, int taps,
                                                        std::uint8_t* out, std::ptrdiff_t bytes) {
    const __m256i half = _mm256_set1_epi32(kOne >> 1);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    std::ptrdiff_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
        for (int k = 0; k < taps; k += 2) {
            std::int32_t pair;
            std::memcpy(&pair, weights + k, 4);
            if (pair == 0)
                continue;
            const __m256i w = _mm256_set1_epi32(pair);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + i));
            const __m128i a0 = _mm256_castsi256_si128(a), a1 = _mm256_extracti128_si256(a, 1);
            const __m128i b0 = _mm256_castsi256_si128(b), b1 = _mm256_extracti128_si256(b, 1);
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a0, b0)), w));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a0, b0)), w));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a1, b1)), w));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a1, b1)), w));
        }
        acc0 = _mm256_srai_epi32(_mm256_add_epi32(acc0, half), kFractionBits);
        acc1 = _mm256_srai_epi32(_mm256_add_epi32(acc1, half), kFractionBits);
        acc2 = _mm256_srai_epi32(_mm256_add_epi32(acc2, half), kFractionBits);
        acc3 = _mm256_srai_epi32(_mm256_add_epi32(acc3, half), kFractionBits);
        // The packs work per 128-bit half; the permutation puts the four-byte groups back in order.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packs_epi32(acc0, acc1), _mm256_packs_epi32(acc2, acc3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(packed, order));
    }
    return i;
}

void verticalRow(const std::uint8_t* const* rows, const std::int16_t* weights, int taps, std::int32_t* acc,
                 std::uint8_t* out, std::ptrdiff_t bytes, bool avx2) {
    const std::ptrdiff_t done = avx2 ? verticalRowAvx2(rows, weights, taps, out, bytes) : 0;
    verticalRowPlain(rows, weights, taps, acc, out, done, bytes);
}

// Horizontal pass over one row: every output pixel is a weighted sum of neighbouring
// source pixels, the four bytes of a pixel side by side.
void horizontalRowPlain(const std::uint8_t* in, std::uint8_t* out, int outWidth, const Filter& f) {
    const int taps = f.taps;
    for (int x = 0; x < outWidth; ++x) {
        const std::uint8_t* p = in + std::ptrdiff_t(f.first[size_t(x)]) * 4;
        const std::int16_t* w = &f.weights[size_t(x) * size_t(taps)];
        std::int32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int k = 0; k < taps; ++k, p += 4) {
            const std::int32_t wk = w[k];
            s0 += wk * p[0];
            s1 += wk * p[1];
            s2 += wk * p[2];
            s3 += wk * p[3];
        }
        std::uint8_t* o = out + std::ptrdiff_t(x) * 4;
        o[0] = toByte(s0);
        o[1] = toByte(s1);
        o[2] = toByte(s2);
        o[3] = toByte(s3);
    }
}

// The same sums four taps at a time: four pixels widened to 16 bits, the samples of pixel
// pairs put side by side and multiplied-and-added with their pair of weights. Integer sums,
// so the result is identical to the plain form.
[[gnu::target("avx2")]] void horizontalRowAvx2(const std::uint8_t* in, std::uint8_t* out, int outWidth,
                                                const Filter& f) {
    const int taps = f.taps;
    const __m256i pairUp = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, //
                                            0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m128i half = _mm_set1_epi32(kOne >> 1);
    // Weights k, k+1 to the lower four lanes, k+2, k+3 to the upper four.
    const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    for (int x = 0; x < outWidth; ++x) {
        const std::uint8_t* p = in + std::ptrdiff_t(f.first[size_t(x)]) * 4;
        const std::int16_t* w = &f.weights[size_t(x) * size_t(taps)];
        __m256i acc = _mm256_setzero_si256();
        for (int k = 0; k < taps; k += 4, p += 16) {
            const __m256i pixels = _mm256_shuffle_epi8(
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), pairUp);
            const __m256i weights = _mm256_permutevar8x32_epi32(
                _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k))), spread);
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(pixels, weights));
        }
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        sum = _mm_srai_epi32(_mm_add_epi32(sum, half), kFractionBits);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), sum);
        const std::int32_t packed = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + std::ptrdiff_t(x) * 4, &packed, 4);
    }
}

void horizontalRow(const std::uint8_t* in, std::uint8_t* out, int outWidth, const Filter& f, bool avx2) {
    if (avx2)
        horizontalRowAvx2(in, out, outWidth, f);
    else
        horizontalRowPlain(in, out, outWidth, f);
}

QImage resampleRows(const QImage& src, int outHeight, double extent, bool avx2) {
    QImage dst(src.width(), outHeight, src.format());
    if (dst.isNull())
        return dst;
    const Filter f(src.height(), outHeight, extent);
    const std::ptrdiff_t bytes = std::ptrdiff_t(src.width()) * 4;
    std::vector<std::int32_t> acc(static_cast<size_t>(bytes));
    std::vector<const std::uint8_t*> rows(static_cast<size_t>(f.taps));
    for (int y = 0; y < outHeight; ++y) {
        const int first = f.first[size_t(y)];
        // Zero weights past the window point at a valid row; they are skipped anyway.
        for (int k = 0; k < f.taps; ++k)
            rows[size_t(k)] = src.constScanLine(std::min(first + k, src.height() - 1));
        verticalRow(rows.data(), &f.weights[size_t(y) * size_t(f.taps)], f.taps, acc.data(), dst.scanLine(y),
                    bytes, avx2);
    }
    return dst;
}

QImage resampleColumns(const QImage& src, int outWidth, double extent, bool avx2) {
    QImage dst(outWidth, src.height(), src.format());
    if (dst.isNull())
        return dst;
    const Filter f(src.width(), outWidth, extent);
    // Taps past the right edge have zero weight but are still read: pad each row so that
    // every read stays inside memory the filter owns.
    int padded = src.width();
    for (const int first : f.first)
        padded = std::max(padded, first + f.taps);
    std::vector<std::uint8_t> row(static_cast<size_t>(padded) * 4, 0);
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* in = src.constScanLine(y);
        if (padded != src.width()) {
            std::copy(in, in + std::ptrdiff_t(src.width()) * 4, row.begin());
            in = row.data();
        }
        horizontalRow(in, dst.scanLine(y), outWidth, f, avx2);
    }
    return dst;
}

// Taps read per output pixel, to choose the cheaper order of the two passes.
double tapsFor(int in, int out) {
    return 2 * std::ceil(3.0 * std::max(double(in) / out, 1.0)) + 1;
}

} // namespace

QImage resampleLanczos3(const QImage& source, QSize size) {
    return resampleLanczos3(source, size, QSizeF(source.size()));
}

QImage resampleLanczos3(const QImage& source, QSize size, QSizeF extent) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return detail::resampleLanczos3(source, size, extent, avx2);
}

QImage detail::resampleLanczos3(const QImage& source, QSize size, QSizeF extent, bool avx2) {
    if (source.isNull() || source.depth() != 32 || size.isEmpty() || extent.isEmpty())
        return {};
    const int inW = source.width(), inH = source.height();
    const int outW = size.width(), outH = size.height();
    const double extentW = extent.width(), extentH = extent.height();
    const bool sameW = inW == outW && extentW == inW, sameH = inH == outH && extentH == inH;
    QImage result;
    if (sameW && sameH) {
        result = source;
    } else if (sameW) {
        result = resampleRows(source, outH, extentH, avx2);
    } else if (sameH) {
        result = resampleColumns(source, outW, extentW, avx2);
    } else {
        // A horizontal tap costs about three times a vertical one (see the two passes).
        const double columnsFirst =
            3.0 * inH * outW * tapsFor(inW, outW) + double(outH) * outW * tapsFor(inH, outH);
        const double rowsFirst =
            double(outH) * inW * tapsFor(inH, outH) + 3.0 * outH * outW * tapsFor(inW, outW);
        if (columnsFirst <= rowsFirst) {
            const QImage mid = resampleColumns(source, outW, extentW, avx2);
            result = mid.isNull() ? QImage() : resampleRows(mid, outH, extentH, avx2);
        } else {
            const QImage mid = resampleRows(source, outH, extentH, avx2);
            result = mid.isNull() ? QImage() : resampleColumns(mid, outW, extentW, avx2);
        }
    }
    if (!result.isNull()) {
        result.setDotsPerMeterX(source.dotsPerMeterX());
        result.setDotsPerMeterY(source.dotsPerMeterY());
    }
    return result;
}

namespace {

// Adds one source row into per-byte column sums, transparent pixels put on white first.
[[gnu::target_clones("avx2", "default")]] void addRow(const std::uint8_t* in, int width, bool alpha,
                                                      std::uint32_t* sums) {
    const std::ptrdiff_t bytes = std::ptrdiff_t(width) * 4;
    if (!alpha) {
        for (std::ptrdiff_t i = 0; i < bytes; ++i)
            sums[i] += in[i];
        return;
    }
    for (std::ptrdiff_t x = 0; x < bytes; x += 4) {
        const std::uint32_t a = in[x + 3], back = 255 * (255 - a);
        for (int c = 0; c < 3; ++c)
            sums[x + c] += (in[x + c] * a + back + 127) / 255;
    }
}

// As many rows as 32-bit column sums of bytes can hold (255 * 2^24 < 2^32).
constexpr qint64 kRowsPerColumnSum = qint64(1) << 24;

// (sum + count / 2) / count, halves rounded up, as a multiplication by the next whole
// number above 2^56 / count and a shift. Its excess stays below one unit of the quotient
// while (sum + count / 2) * count < 2^56, and the product fits 64 bits: exact for every
// block average (sum <= 255 * count) of up to 2^24 pixels, a block of 4096 x 4096.
// Larger blocks divide.
class Divider {
public:
    explicit Divider(std::uint64_t count)
        : count_(count), half_(count / 2), multiplier_((std::uint64_t(1) << 56) / count + 1) {}
    int operator()(std::uint64_t sum) const {
        const std::uint64_t n = sum + half_;
        return int(count_ <= kMultiplied ? (n * multiplier_) >> 56 : n / count_);
    }

private:
    static constexpr std::uint64_t kMultiplied = std::uint64_t(1) << 24;
    std::uint64_t count_, half_, multiplier_;
};

// One output row from the column sums of `rows` source rows: each block of `factor`
// columns (fewer at the right edge) averaged. 64-bit block sums: factor x factor bytes of
// 255 outgrow 32 bits from a factor of 4105 on.
// With `withAlpha` the fourth bytes are averaged too; otherwise the result is opaque.
template <bool withAlpha = false, typename ColumnSum>
void averageBlocks(const ColumnSum* sums, qint64 width, int factor, qint64 rows, QRgb* out) {
    const Divider full(std::uint64_t(rows) * std::uint64_t(factor));
    for (qint64 x0 = 0; x0 < width; x0 += factor) {
        const qint64 columns = std::min<qint64>(factor, width - x0);
        std::uint64_t r = 0, g = 0, b = 0, a = 0;
        for (const ColumnSum* s = sums + x0 * 4; s < sums + (x0 + columns) * 4; s += 4) {
            b += s[0];
            g += s[1];
            r += s[2];
            if constexpr (withAlpha)
                a += s[3];
        }
        const auto average = [&](const Divider& d) {
            if constexpr (withAlpha)
                return qRgba(d(r), d(g), d(b), d(a));
            else
                return qRgb(d(r), d(g), d(b));
        };
        *out++ = columns == factor ? average(full)
                                   : average(Divider(std::uint64_t(rows) * std::uint64_t(columns)));
    }
}

// Box reduction of a 32-bit picture: with `onWhite` transparent pixels are put on white
// first and the result is Format_RGB32; otherwise all four bytes are averaged and the
// format is kept.
template <bool onWhite>
QImage boxReduced(const QImage& src, int factor) {
    const bool alpha = onWhite && src.format() == QImage::Format_ARGB32;
    const qint64 inW = src.width(), inH = src.height();
    const int outW = int((inW + factor - 1) / factor), outH = int((inH + factor - 1) / factor);
    QImage out(outW, outH, onWhite ? QImage::Format_RGB32 : src.format());
    if (out.isNull())
        return out;
    std::vector<std::uint32_t> sums(size_t(inW) * 4);
    std::vector<std::uint64_t> wide; // column sums of more rows than 32 bits hold
    for (int y = 0; y < outH; ++y) {
        const qint64 top = qint64(y) * factor, rows = std::min<qint64>(factor, inH - top);
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (rows <= kRowsPerColumnSum) {
            std::fill(sums.begin(), sums.end(), 0u);
            for (qint64 k = 0; k < rows; ++k)
                addRow(src.constScanLine(int(top + k)), int(inW), alpha, sums.data());
            averageBlocks<!onWhite>(sums.data(), inW, factor, rows, o);
            continue;
        }
        wide.assign(sums.size(), 0);
        for (qint64 done = 0; done < rows;) {
            const qint64 pass = std::min(rows - done, kRowsPerColumnSum);
            std::fill(sums.begin(), sums.end(), 0u);
            for (qint64 k = 0; k < pass; ++k)
                addRow(src.constScanLine(int(top + done + k)), int(inW), alpha, sums.data());
            std::transform(wide.begin(), wide.end(), sums.begin(), wide.begin(), std::plus<>());
            done += pass;
        }
        averageBlocks<!onWhite>(wide.data(), inW, factor, rows, o);
    }
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    return out;
}

} // namespace

QImage boxReduceOnWhite(const QImage& source, int factor) {
    if (source.isNull() || factor < 1)
        return {};
    const QImage src = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                             : QImage::Format_RGB32);
    if (src.isNull())
        return {};
    return boxReduced<true>(src, factor);
}

QImage boxReduce(const QImage& source, int factor) {
    if (source.isNull() || factor < 1 || source.depth() != 32)
        return {};
    return boxReduced<false>(source, factor);
}

void clampToAlpha(QImage& premultiplied) {
    if (premultiplied.isNull() || premultiplied.depth() != 32)
        return;
    for (int y = 0; y < premultiplied.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(premultiplied.scanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) {
            const int a = qAlpha(p[x]);
            p[x] = qRgba(std::min(qRed(p[x]), a), std::min(qGreen(p[x]), a), std::min(qBlue(p[x]), a), a);
        }
    }
}

} // namespace mevo
