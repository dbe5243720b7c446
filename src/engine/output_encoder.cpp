#include "engine/output_encoder.h"

#include "engine/encoders.h"

namespace mevo {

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
    switch (options.format) {
    case OutputFormat::Jpg:
        out.bytes = encodeJpeg(picture, options.quality);
        break;
    case OutputFormat::Bmp:
        out.bytes = encodeBmp24(picture);
        break;
    case OutputFormat::Webp:
    case OutputFormat::Png:
        break; // not yet
    }
    return out;
}

} // namespace mevo
