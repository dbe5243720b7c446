#include "engine/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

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

    Filter(int in, int out) : first(size_t(out)) {
        const double scale = double(in) / out;
        const double widen = std::max(scale, 1.0);
        const double support = 3.0 * widen;
        taps = int(std::ceil(support)) * 2 + 1;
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
// runs over contiguous bytes into a row of sums and vectorises; the AVX2 clone doubles its
// width where the processor has it.
[[gnu::target_clones("avx2", "default")]] void verticalRow(const std::uint8_t* const* rows,
                                                           const std::int16_t* weights, int taps,
                                                           std::int32_t* acc, std::uint8_t* out,
                                                           std::ptrdiff_t bytes) {
    for (std::ptrdiff_t i = 0; i < bytes; ++i)
        acc[i] = 0;
    for (int k = 0; k < taps; ++k) {
        const std::int32_t w = weights[k];
        if (w == 0)
            continue;
        const std::uint8_t* row = rows[k];
        for (std::ptrdiff_t i = 0; i < bytes; ++i)
            acc[i] += w * row[i];
    }
    for (std::ptrdiff_t i = 0; i < bytes; ++i)
        out[i] = toByte(acc[i]);
}

// Horizontal pass over one row: every output pixel is a weighted sum of neighbouring
// source pixels, the four bytes of a pixel side by side. This gathers and does not
// vectorise as well; about three times the cost of a vertical tap per byte.
[[gnu::target_clones("avx2", "default")]] void horizontalRow(const std::uint8_t* in, std::uint8_t* out,
                                                             int outWidth, const Filter& f) {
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

QImage resampleRows(const QImage& src, int outHeight) {
    QImage dst(src.width(), outHeight, src.format());
    if (dst.isNull())
        return dst;
    const Filter f(src.height(), outHeight);
    const std::ptrdiff_t bytes = std::ptrdiff_t(src.width()) * 4;
    std::vector<std::int32_t> acc(static_cast<size_t>(bytes));
    std::vector<const std::uint8_t*> rows(static_cast<size_t>(f.taps));
    for (int y = 0; y < outHeight; ++y) {
        const int first = f.first[size_t(y)];
        // Zero weights past the window point at a valid row; they are skipped anyway.
        for (int k = 0; k < f.taps; ++k)
            rows[size_t(k)] = src.constScanLine(std::min(first + k, src.height() - 1));
        verticalRow(rows.data(), &f.weights[size_t(y) * size_t(f.taps)], f.taps, acc.data(), dst.scanLine(y),
                    bytes);
    }
    return dst;
}

QImage resampleColumns(const QImage& src, int outWidth) {
    QImage dst(outWidth, src.height(), src.format());
    if (dst.isNull())
        return dst;
    const Filter f(src.width(), outWidth);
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
        horizontalRow(in, dst.scanLine(y), outWidth, f);
    }
    return dst;
}

// Taps read per output pixel, to choose the cheaper order of the two passes.
double tapsFor(int in, int out) {
    return 2 * std::ceil(3.0 * std::max(double(in) / out, 1.0)) + 1;
}

} // namespace

QImage resampleLanczos3(const QImage& source, QSize size) {
    if (source.isNull() || source.depth() != 32 || size.isEmpty())
        return {};
    const int inW = source.width(), inH = source.height();
    const int outW = size.width(), outH = size.height();
    QImage result;
    if (inW == outW && inH == outH) {
        result = source;
    } else if (inW == outW) {
        result = resampleRows(source, outH);
    } else if (inH == outH) {
        result = resampleColumns(source, outW);
    } else {
        // A horizontal tap costs about three times a vertical one (see the two passes).
        const double columnsFirst =
            3.0 * inH * outW * tapsFor(inW, outW) + double(outH) * outW * tapsFor(inH, outH);
        const double rowsFirst =
            double(outH) * inW * tapsFor(inH, outH) + 3.0 * outH * outW * tapsFor(inW, outW);
        if (columnsFirst <= rowsFirst) {
            const QImage mid = resampleColumns(source, outW);
            result = mid.isNull() ? QImage() : resampleRows(mid, outH);
        } else {
            const QImage mid = resampleRows(source, outH);
            result = mid.isNull() ? QImage() : resampleColumns(mid, outW);
        }
    }
    if (!result.isNull()) {
        result.setDotsPerMeterX(source.dotsPerMeterX());
        result.setDotsPerMeterY(source.dotsPerMeterY());
    }
    return result;
}

} // namespace mevo
