#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace mevo {

// The file formats a picture can be written as.
enum class OutputFormat { Jpg, Bmp, Webp, Png };

// What is kept of the source's metadata (EXIF, XMP, IPTC) in the output.
enum class MetadataMode {
    Strip,   // nothing
    Keep,    // everything but GPS positions; the orientation reset to 1 (the pixels are turned)
    KeepGps, // everything, GPS included; the orientation reset to 1
};

struct EncodeOptions {
    OutputFormat format = OutputFormat::Jpg;
    // JPEG and WebP quality, kMinJpegQuality..kMaxJpegQuality.
    int quality = 100;
    // JPEG and WebP: at most this many kilobytes (1024 bytes); 0 = no cap. The highest
    // quality whose file fits is taken, never below minQuality.
    int maxKb = 0;
    int minQuality = 60;
    MetadataMode metadata = MetadataMode::Strip;
    // The file the picture was made from, for the metadata that is kept.
    QString sourcePath;
};

struct EncodedPicture {
    QByteArray bytes; // the whole output file; empty when the picture could not be encoded
    int quality = 0;  // the quality used (JPEG, WebP)
    // The cap could not be met even at minQuality: the bytes are those of minQuality.
    bool overCap = false;
    // Lines for the run's log (each ending in CR LF): what could not be done for this
    // picture that did not stop it, such as a damaged metadata block that was dropped.
    QStringList notes;
};

// Encodes a finished picture as the whole bytes of an output file.
EncodedPicture encodePicture(const QImage& picture, const EncodeOptions& options);

// ".jpg", ".bmp", ".webp", ".png".
QString outputExtension(OutputFormat format);

} // namespace mevo
