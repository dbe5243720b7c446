#pragma once

#include <QImage>

namespace mevo {

// A picture held as a plain block of 32-bit pixels (blue, green, red, fourth byte; rows
// top to bottom, 4 x width bytes each, no gap), for work that addresses the memory
// directly. The pipeline uses one for the blur: load the surface, FastBlur, OutPut back.
class Cimage {
public:
    // Makes an empty buffer of that size; false when it cannot be had.
    bool Create(int width, int height);
    // Takes a copy of the surface's pixels at its exact size (stands for loading the work
    // surface's picture, path "0"): as Format_RGB32, or as they are when the surface is
    // Format_ARGB32_Premultiplied. False, and an empty image, when it cannot.
    bool LoadFromSurface(const QImage& surface);
    // Box blur: every blue, green and red byte becomes the mean, rounded down, of that
    // channel over the pixels within `radius` columns and rows that lie inside the picture
    // (taken before the blur). The radius is limited to 1..500; the fourth byte is not
    // written, except in premultiplied pixels, where alpha is blurred like the colours.
    // False, with the image untouched, when it is empty or no working memory can be had.
    // Running sums keep the cost nearly independent of the radius.
    bool FastBlur(int radius);
    // Copies a block of width x height pixels from (sourceLeft, sourceTop) to
    // (left, top) of a 32-bit destination, clipped to both; a width or height of 0 stands
    // for the image's own. False when nothing could be copied.
    bool OutPut(QImage& destination, int left = 0, int top = 0, int width = 0, int height = 0,
                int sourceLeft = 0, int sourceTop = 0) const;
    void Destroy() { pixels_ = QImage(); }

    bool isEmpty() const { return pixels_.isNull(); }
    int Width() const { return pixels_.width(); }
    int Height() const { return pixels_.height(); }
    int WidthBytes() const { return 4 * pixels_.width(); }
    uchar* DataPtr() { return pixels_.isNull() ? nullptr : pixels_.bits(); }
    const uchar* DataPtr() const { return pixels_.isNull() ? nullptr : pixels_.constBits(); }

private:
    // Format_RGB32 or Format_ARGB32_Premultiplied: 32 bits per pixel and rows without padding
    QImage pixels_;
};

} // namespace mevo
