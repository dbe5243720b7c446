#include "engine/marks.h"

#include "core/rounding.h"
#include "engine/load_error.h"
#include "engine/picture_decoder.h"
#include "engine/resample.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

namespace mevo {

namespace {

// The watermark error names no picture and carries no error number: there is none pending.
const QString kImageMarkFailed = QStringLiteral("在添加图片水印时发生错误:(错误代码:0)。\r\n");

// Distance of the corner positions from the picture's edges, in pixels.
constexpr double kMargin = 5;

// 96 dots per inch, in the dots per metre a QImage keeps (3779.5 rounded); the font
// sizes in points are converted at this density.
constexpr int kDotsPerMeter96 = 3780;

QPointF cornerPosition(MarkPosition position, QSizeF picture, QSizeF mark) {
    const double w = picture.width(), h = picture.height(), mw = mark.width(), mh = mark.height();
    switch (position) {
    case MarkPosition::BottomRight:
        return {w - mw - kMargin, h - mh - kMargin};
    case MarkPosition::BottomLeft:
        return {kMargin, h - mh - kMargin};
    case MarkPosition::TopLeft:
        return {kMargin, kMargin};
    case MarkPosition::TopRight:
        return {w - mw - kMargin, kMargin};
    case MarkPosition::Centre:
        return {(w - mw) / 2, (h - mh) / 2};
    case MarkPosition::Custom:
        break;
    }
    return {};
}

// The mark moved right and down by fractions of a pixel (0 <= fx, fy < 1), as bilinear
// sampling places it; the result is one pixel larger in each direction that moved. QPainter
// would round a fractional corner to whole pixels.
QImage shiftedByFraction(const QImage& mark, double fx, double fy) {
    const QImage src = mark.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int wx = int(std::lround(fx * 256)), wy = int(std::lround(fy * 256));
    if (src.isNull() || (wx == 0 && wy == 0))
        return src;
    const int dx = wx > 0 ? 1 : 0, dy = wy > 0 ? 1 : 0;
    const int w = src.width(), h = src.height();
    QImage out(w + dx, h + dy, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    auto at = [&](int x, int y) -> quint32 {
        return x < 0 || y < 0 || x >= w || y >= h ? 0u
                                                  : reinterpret_cast<const quint32*>(src.constScanLine(y))[x];
    };
    // Weights of the four source pixels in 1/65536: this pixel, the one to its left, above, above-left.
    const int w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy, w11 = wx * wy;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const quint32 a = at(x, y), b = at(x - 1, y), c = at(x, y - 1), d = at(x - 1, y - 1);
            quint32 v = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const quint32 sum = ((a >> shift) & 0xFF) * w00 + ((b >> shift) & 0xFF) * w10 +
                                    ((c >> shift) & 0xFF) * w01 + ((d >> shift) & 0xFF) * w11;
                v |= ((sum + 32768) >> 16) << shift;
            }
            row[x] = v;
        }
    }
    return out;
}

// The watermark at `percent` % of the picture's width, its height following its aspect,
// resampled smoothly (premultiplied, so its transparent parts lend no colour). Null when
// the scaled mark would be beyond the memory limit or memory cannot be had.
QImage scaledMark(const QImage& mark, int pictureWidth, int percent) {
    const double width = std::max(1.0, roundHalfEven(double(pictureWidth) * percent / 100.0));
    const double height = std::max(1.0, roundHalfEven(width * mark.height() / mark.width()));
    if (!pictureFitsMemoryLimit(qint64(width), qint64(height)))
        return {};
    const QSize size{int(width), int(height)};
    if (size == mark.size())
        return mark;
    QImage scaled = resampleLanczos3(mark.convertToFormat(QImage::Format_ARGB32_Premultiplied), size);
    clampToAlpha(scaled);
    return scaled;
}

bool isCornerPosition(MarkPosition position) {
    return position != MarkPosition::Custom;
}

QColor fromColorRef(std::uint32_t color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace

QPointF imageMarkPosition(MarkPosition position, QSizeF picture, QSizeF mark, double fractionX,
                          double fractionY) {
    if (isCornerPosition(position))
        return cornerPosition(position, picture, mark);
    return {picture.width() * fractionX - mark.width() / 2, picture.height() * fractionY - mark.height() / 2};
}

QPointF textMarkPosition(MarkPosition position, QSizeF picture, QSizeF text, double fractionX,
                         double fractionY) {
    if (isCornerPosition(position))
        return cornerPosition(position, picture, text);
    return {picture.width() * fractionX, picture.height() * fractionY};
}

QStringList DrawMarks(QImage& surface, const RenderSettings& s) {
    QStringList errors;
    if (surface.isNull())
        return errors;
    surface.setDotsPerMeterX(kDotsPerMeter96);
    surface.setDotsPerMeterY(kDotsPerMeter96);
    const QSizeF size = surface.size();

    const bool border = !s.BorderImagePath.isEmpty();
    const bool imageMark = !s.MarkImagePath.isEmpty() && s.imageMarkOn;
    const bool textMark = !s.textMarkStyle.Text.isEmpty() && s.textMarkOn;
    if (!border && !imageMark && !textMark)
        return errors;

    QPainter painter(&surface);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);

    if (border) {
        const DecodedPicture frame = decodePictureFile(s.BorderImagePath);
        if (frame.error == LoadError::None)
            painter.drawImage(QRectF(QPointF(0, 0), size), frame.image);
    }

    if (imageMark) {
        const DecodedPicture mark = decodePictureFile(s.MarkImagePath);
        const QImage image = mark.error != LoadError::None ? QImage()
                             : s.markWidthPercent > 0
                                 ? scaledMark(mark.image, surface.width(), s.markWidthPercent)
                                 : mark.image;
        if (!image.isNull()) {
            const QPointF at = imageMarkPosition(s.imagePosition, size, image.size(), s.ImageMarkX, s.ImageMarkY);
            const QPointF whole(std::floor(at.x()), std::floor(at.y()));
            const QImage placed = shiftedByFraction(image, at.x() - whole.x(), at.y() - whole.y());
            if (placed.isNull())
                throw std::bad_alloc();
            painter.drawImage(whole, placed);
        } else {
            errors << kImageMarkFailed;
        }
    }

    if (textMark) {
        const TextMarkStyle& style = s.textMarkStyle;
        QFont font(style.Font);
        font.setPointSize(std::max(1, style.Size));
        font.setWeight(QFont::Normal);
        font.setItalic(false);
        const QFontMetricsF metrics(font, &surface);
        // The full line height (ascent + descent), as the text box is measured for placing.
        const QSizeF box(metrics.horizontalAdvance(style.Text), metrics.height());
        const QPointF at = textMarkPosition(s.textPosition, size, box, s.TextMarkX, s.TextMarkY);
        painter.setFont(font);
        painter.setPen(fromColorRef(style.Color));
        painter.drawText(QPointF(at.x(), at.y() + metrics.ascent()), style.Text);
    }
    return errors;
}

} // namespace mevo
