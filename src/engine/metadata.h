#pragma once

// The source's metadata (EXIF, XMP, IPTC) copied into an output, through exiv2.

#include "engine/output_encoder.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <memory>

namespace mevo {

// What of a source's metadata goes into its output, read once and written into as many
// encoded candidates as needed.
class KeptMetadata {
public:
    // Reads the metadata of the file at `path` for `mode` (Strip reads nothing). What is kept
    // describes the output: the orientation is 1 (the pixels are turned already), the pixel
    // dimensions are the output's, the colour space sRGB when the pixels were converted to
    // it, the EXIF thumbnail (a picture of the source) is left out, and with Keep every GPS
    // tag is too (EXIF GPSInfo and XMP exif:GPS*).
    static KeptMetadata read(const QString& path, MetadataMode mode, QSize outputSize, bool convertedToSrgb);

    bool isEmpty() const { return !data_; }
    // A log line when the source's metadata was damaged: all of it (unreadable) or the
    // parts exiv2 could not read (the rest is kept). Empty otherwise.
    const QString& note() const { return note_; }

    // The encoded output (JPEG, PNG or WebP) with the metadata written into it; an ICC
    // profile it holds stays. Empty when it cannot be written.
    QByteArray writeInto(const QByteArray& encoded) const;

    // The log line for metadata that could not be written into the output of `path`.
    static QString writeFailedLine(const QString& path);

private:
    struct Data;
    std::shared_ptr<const Data> data_;
    QString note_;
};

} // namespace mevo
