/*
 * Checks a finished output against the OutputRules that are set. checkOutput appends one RuleCheck
 * per set rule, each holding the rule in words, the output's value and whether the rule holds.
 * whiteBorderShare measures the near-white share of the picture's border for the white-background
 * rule.
 */
#include "batch/output_rules.h"

#include <QColor>
#include <algorithm>

namespace mevo {

namespace {

QString formatName(OutputFormat format) {
    // The extension without its first character, upper-cased, names the format in the rule texts.
    return outputExtension(format).mid(1).toUpper();
}

// The share of near-white pixels in the outermost 2 % of the picture on each side (at least
// one row or column).
double whiteBorderShare(const QImage& picture, int level) {
    const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    if (w <= 0 || h <= 0)
        return 0;
    // The band is 2 %, and at least one pixel: a 120-pixel-wide picture gives int(2.4) = 2 columns
    // on each side.
    const int bw = std::max(1, int(w * 0.02)), bh = std::max(1, int(h * 0.02));
    qint64 white = 0, all = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        const bool edgeRow = y < bh || y >= h - bh;
        for (int x = 0; x < w; ++x) {
            if (!edgeRow && x >= bw && x < w - bw) {
                // Jumps to the last index before the right band, because the loop's ++x then lands
                // on the band's first column. With w = 100 and bw = 2, a middle row reads columns
                // 0, 1, 98 and 99.
                x = w - bw - 1; // skip the middle of the row
                continue;
            }
            const QRgb p = row[x];
            // A transparent pixel counts as white: it shows the page behind it.
            const bool near =
                qAlpha(p) < 128 || (qRed(p) >= level && qGreen(p) >= level && qBlue(p) >= level);
            white += near ? 1 : 0;
            ++all;
        }
    }
    return all > 0 ? double(white) / double(all) : 0;
}

} // namespace

QList<RuleCheck> checkOutput(const OutputRules& r, const QImage& picture, qint64 bytes, OutputFormat format) {
    QList<RuleCheck> checks;
    const int w = picture.width(), h = picture.height();
    const QString size = QStringLiteral("%1×%2").arg(w).arg(h);
    if (r.minSize)
        checks.append({QStringLiteral("至少%1×%2像素").arg(r.minSize->width()).arg(r.minSize->height()), size,
                       w >= r.minSize->width() && h >= r.minSize->height()});
    if (r.maxSize)
        checks.append({QStringLiteral("至多%1×%2像素").arg(r.maxSize->width()).arg(r.maxSize->height()), size,
                       w <= r.maxSize->width() && h <= r.maxSize->height()});
    if (r.square)
        checks.append({QStringLiteral("正方形"), size, w == h});
    if (r.maxKb > 0) {
        // The size shown is rounded up, but the test uses bytes. 1025 bytes show as 2KB and fail a
        // 1KB limit, while 1024 bytes show as 1KB and pass.
        const qint64 kb = (bytes + 1023) / 1024;
        checks.append({QStringLiteral("不超过%1KB").arg(r.maxKb), QStringLiteral("%1KB").arg(kb),
                       bytes <= qint64(r.maxKb) * 1024});
    }
    if (!r.formats.isEmpty()) {
        QStringList allowed;
        for (OutputFormat f : r.formats)
            allowed << formatName(f);
        checks.append({QStringLiteral("格式为%1").arg(allowed.join(QLatin1Char('/'))), formatName(format),
                       r.formats.contains(format)});
    }
    if (r.whiteBackground) {
        const double share = whiteBorderShare(picture, r.whiteLevel);
        checks.append({QStringLiteral("白色背景(边缘至少%1%接近白色)").arg(qRound(r.whiteShare * 100)),
                       QStringLiteral("%1%").arg(qRound(share * 100)), share >= r.whiteShare});
    }
    return checks;
}

} // namespace mevo
