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
    // The file the picture was made from, for the metadata that is kept and the log lines.
    QString sourcePath;
    // The picture's pixels were converted to sRGB from the source's own profile: the output
    // carries an sRGB profile (JPEG, WebP, PNG; a BMP carries none).
    bool tagSrgb = false;
};

struct EncodedPicture {
    QByteArray bytes; // the whole output file; empty when the picture could not be encoded
    int quality = 0;  // the quality used (JPEG, WebP)
    // The cap could not be met even at minQuality: the bytes are those of minQuality.
    bool overCap = false;
    // How many times the picture was encoded (1 without a cap).
    int encodes = 0;
    // Lines for the run's log (each ending in CR LF): what could not be done for this
    // picture that did not stop it, such as a damaged metadata block that was dropped.
    QStringList notes;
};

// Encodes a finished picture as the whole bytes of an output file. With a cap, the JPEG or
// WebP is encoded in memory at the requested quality and, when that is too large, at the
// qualities a bisection between minQuality and it picks: the result is the highest quality
// whose whole file (profile and metadata included) fits, one quality higher being over (at
// most 7 encodes for 60..100). A picture over the cap even at minQuality comes out at
// minQuality with overCap set and a note. Metadata is kept for JPEG, WebP and PNG; a BMP
// holds none.
EncodedPicture encodePicture(const QImage& picture, const EncodeOptions& options);

// ".jpg", ".bmp", ".webp", ".png".
QString outputExtension(OutputFormat format);

} // namespace mevo
