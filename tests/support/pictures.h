#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace mevotest {

// A picture of one colour.
QImage solidImage(int width, int height, QColor color, QImage::Format format = QImage::Format_RGB32);

// A picture whose four quadrants have distinct colours (red top-left, green top-right,
// blue bottom-left, yellow bottom-right): turns and mirrors show where each corner went.
QImage quadrantImage(int width, int height);

// Saves a picture in the format its suffix names; returns false when it could not.
bool savePicture(const QImage& image, const QString& path, int quality = 95);

// The largest difference of any channel between two pictures of the same size; -1 when the sizes differ.
int maxChannelDifference(const QImage& a, const QImage& b);

} // namespace mevotest
