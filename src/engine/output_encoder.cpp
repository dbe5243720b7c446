/*
 * Turns a finished QImage into the complete bytes of a BMP, PNG, JPEG or WebP file. encodePicture
 * reads the source's kept metadata once, then passes each encoded candidate through one finish
 * step that writes the metadata in; a failed write drops the metadata so later candidates skip it.
 * With a size cap, JPEG and WebP are re-encoded in a bisection over quality, and each encode
 * counts in out.encodes. Problems that do not stop the picture come back as note lines.
 */
#include "engine/output_encoder.h"

#include "core/printable.h"
#include "engine/color_profile.h"
#include "engine/encoders.h"
#include "engine/metadata.h"

#include <algorithm>

namespace mevo {

namespace {

QString compressLine(const QString& path, const QString& why) {
    return printableName(path) + QStringLiteral("在压缩图片时发生错误:") + why + QStringLiteral("。\r\n");
}

// Kilobytes of 1024 bytes with one decimal: 1536 bytes gives "1.5 KB".
QString kilobytes(qint64 bytes) {
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

} // namespace

// Jpg leaves the switch and shares the final return, so a value not listed also gets ".jpg".
QString outputExtension(OutputFormat format) {
    switch (format) {
    case OutputFormat::Bmp:
        return QStringLiteral(".bmp");
    case OutputFormat::Webp:
        return QStringLiteral(".webp");
    case OutputFormat::Png:
        return QStringLiteral(".png");
    case OutputFormat::Jpg:
        break;
    }
    return QStringLiteral(".jpg");
}

EncodedPicture encodePicture(const QImage& picture, const EncodeOptions& options) {
    EncodedPicture out;
    out.quality = options.quality;
    const OutputFormat format = options.format;
    if (format == OutputFormat::Bmp) {
        out.bytes = encodeBmp24(picture);
        out.encodes = 1;
        return out;
    }
    // A null picture yields empty bytes with encodes still 0.
    if (picture.isNull())
        return out;

    const QByteArray icc = options.tagSrgb ? srgbProfile() : QByteArray();
    KeptMetadata metadata =
        KeptMetadata::read(options.sourcePath, options.metadata, picture.size(), options.tagSrgb);
    if (!metadata.note().isEmpty())
        out.notes << metadata.note();
    // The metadata goes into each candidate; when it cannot be written the picture is saved
    // without it.
    const auto finish = [&](QByteArray bytes) {
        // Without metadata, or for a failed encode, the candidate is returned as it is.
        if (metadata.isEmpty() || bytes.isEmpty())
            return bytes;
        QByteArray with = metadata.writeInto(bytes);
        if (!with.isEmpty())
            return with;
        // Dropping the metadata here makes every later candidate skip the write, so the failure
        // line is added once per picture.
        metadata = KeptMetadata();
        out.notes << KeptMetadata::writeFailedLine(options.sourcePath);
        return bytes;
    };

    if (format == OutputFormat::Png) {
        out.bytes = finish(encodePng(picture, icc));
        out.encodes = 1;
        return out;
    }
    if (format == OutputFormat::Webp && (picture.width() > kMaxWebpSide || picture.height() > kMaxWebpSide)) {
        out.notes << compressLine(options.sourcePath,
                                  QStringLiteral("WebP 图片的宽和高不能超过 %1 像素").arg(kMaxWebpSide));
        return out;
    }
    // Both encoders take 32-bit pixels; converting once serves every candidate.
    const QImage pixels = format == OutputFormat::Jpg && picture.format() != QImage::Format_RGB32
                              ? picture.convertToFormat(QImage::Format_RGB32)
                              : picture;
    const auto encodeAt = [&](int quality) {
        ++out.encodes;
        return finish(format == OutputFormat::Jpg ? encodeJpeg(pixels, quality, icc)
                                                  : encodeWebp(pixels, quality, icc));
    };

    out.bytes = encodeAt(options.quality);
    // A negative maxKb counts as 0, meaning no cap; maxKb 200 gives a limit of 204800 bytes.
    const qint64 limit = qint64(std::max(options.maxKb, 0)) * 1024;
    if (limit == 0 || out.bytes.isEmpty() || out.bytes.size() <= limit)
        return out;

    // Bisection between the floor and the quality asked for: `fits` holds a quality whose
    // file fits (floor - 1: none known yet), `over` one whose file does not.
    const int floor = std::min(options.minQuality, options.quality);
    int fits = floor - 1, over = options.quality;
    QByteArray fitting, atFloor;
    while (over - fits > 1) {
        // With quality 90 and floor 60 the first try is 59 + 31 / 2 = 74; each step halves the gap
        // while fits stays below over.
        const int quality = fits + (over - fits) / 2;
        QByteArray bytes = encodeAt(quality);
        // A failed encode during the search ends the picture with empty bytes rather than an
        // earlier candidate.
        if (bytes.isEmpty()) {
            out.bytes.clear();
            return out;
        }
        if (bytes.size() <= limit) {
            fits = quality;
            fitting = std::move(bytes);
        } else {
            over = quality;
            // The floor is only tried once every higher quality tried was over, so this keeps the
            // floor's bytes for the over-cap case.
            if (quality == floor)
                atFloor = std::move(bytes);
        }
    }
    if (fits >= floor) {
        out.bytes = std::move(fitting);
        out.quality = fits;
        return out;
    }
    // Even the floor is over the cap: the floor it is, with a line that says so.
    if (floor != options.quality)
        out.bytes = std::move(atFloor);
    out.quality = floor;
    out.overCap = true;
    out.notes << compressLine(options.sourcePath,
                              QStringLiteral("质量降到 %1 时文件仍有 %2,超过了 %3 KB 的上限,已按质量 %1 保存")
                                  .arg(floor)
                                  .arg(kilobytes(out.bytes.size()))
                                  .arg(options.maxKb));
    return out;
}

} // namespace mevo
