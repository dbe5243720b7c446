#pragma once

#include "engine/load_error.h"
#include "engine/picture_decoder.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>

namespace mevo {

// What the engine knows of a picture file from its headers alone, before decoding it.
struct PictureProbe {
    bool ok = false;
    LoadError error = LoadError::None; // why not ok
    PictureFormat format = PictureFormat::Unknown;
    QSize size;          // as the picture is shown: after a JPEG's EXIF orientation
    QSize storedSize;    // as the file stores it
    int orientation = 1; // a JPEG's EXIF orientation, 1..8
    bool alpha = false;  // decodes with transparency (then it is flattened onto white)
    bool progressive = false;
    // A JPEG's components and their sampling factors (the size of a progressive picture's
    // coefficient store follows from them).
    int components = 0;
    std::array<std::uint8_t, 4> hSampling{};
    std::array<std::uint8_t, 4> vSampling{};
    qint64 bytes = 0; // the file's length
};

// Reads only as much of the file as its headers need. Fails for a missing or unreadable
// file, one that is no JPEG, PNG, GIF or BMP by its first bytes, and one whose header the
// decoder would refuse.
PictureProbe probePicture(const QString& path);

// The reduction a JPEG is decoded at when it is fitted to `target` (shown pixels): the
// largest of 1/2, 1/4 and 1/8 that keeps the decoded picture at least twice the target both
// ways, else 1. Other formats are decoded at full size (and box-averaged afterwards): 1.
int decodeScale(const PictureProbe& probe, QSize target);
// Likewise from the stored size and the target turned to the stored orientation.
int jpegScaleDenominator(QSize stored, QSize storedTarget);

// The size the picture is decoded to for that target, in the file's orientation.
QSize decodedSize(const PictureProbe& probe, QSize target);

// The orientation tag (0x0112) of the EXIF block in an APP1 segment's data (starting with
// "Exif\0\0"); 1 when it has none.
int exifOrientation(const std::uint8_t* app1, std::size_t length);

} // namespace mevo
