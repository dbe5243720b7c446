/*
 * Recognises a picture by its leading bytes and hands them to the matching decoder;
 * decodePictureFile adds checks on the file itself before the bytes reach decodePicture. Failures
 * come back as a DecodedPicture carrying a LoadError, allocation failures included, which both
 * entry points catch instead of letting them propagate.
 */
#include "engine/picture_decoder.h"

#include "engine/decoders_p.h"

#include <QFile>
#include <QFileInfo>
#include <new>

namespace mevo {

PictureFormat sniffPictureFormat(const QByteArray& bytes) {
    // Input shorter than a signature matches none and gives Unknown.
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return PictureFormat::Jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return PictureFormat::Png;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return PictureFormat::Gif;
    if (bytes.startsWith("BM"))
        return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

DecodedPicture decodePicture(const QByteArray& bytes, const DecodeSizeHint& hint) {
    try {
        switch (sniffPictureFormat(bytes)) {
        // Only the JPEG decoder takes the size hint; the other formats decode at full size.
        case PictureFormat::Jpeg:
            return detail::decodeJpeg(bytes, hint);
        case PictureFormat::Png:
            return detail::decodePng(bytes);
        case PictureFormat::Gif:
            return detail::decodeGif(bytes);
        case PictureFormat::Bmp:
            return detail::decodeBmp(bytes);
        case PictureFormat::Unknown:
            break;
        }
        return detail::decodeFailure(LoadError::UnknownFormat);
    } catch (const std::bad_alloc&) {
        return detail::decodeFailure(LoadError::OutOfMemory);
    }
}

DecodedPicture decodePictureFile(const QString& path, const DecodeSizeHint& hint) {
    QFile file(path);
    if (!file.exists())
        return detail::decodeFailure(LoadError::FileMissing);
    // A directory exists but is no picture, so it is reported as unreadable, not missing.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return detail::decodeFailure(LoadError::FileUnreadable);
    // A picture file is at most a few hundred megabytes; QByteArray cannot hold more than 2 GiB.
    if (file.size() > kMaxPictureBytes)
        return detail::decodeFailure(LoadError::TooLarge);
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        return detail::decodeFailure(LoadError::OutOfMemory);
    }
    // A read error after a partial read refuses the file instead of decoding the bytes that did
    // arrive.
    if (file.error() != QFileDevice::NoError)
        return detail::decodeFailure(LoadError::FileUnreadable);
    return decodePicture(bytes, hint);
}

} // namespace mevo
