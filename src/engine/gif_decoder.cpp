// GIF (the first frame) with the engine's own LZW decoder, writing palette colours straight
// into 32-bit rows. It gives the pixels, canvas size and format Qt's GIF reader gave before
// (QImageReader, then Format_ARGB32 when a transparent index is set, else Format_RGB32),
// except where Qt's result was wrong; see the notes at decodeGif().

#include "engine/decoders_p.h"

#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace mevo::detail {

namespace {

// What Qt's reader gives a colour index beyond the colour table: transparent white.
constexpr quint32 kOutOfRange = 0x00FFFFFF;
constexpr int kMaxCodes = 4096;

quint16 u16(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}

// Everything about the file up to the first frame's LZW data.
struct FirstFrame {
    int screenWidth = 0, screenHeight = 0;
    const uchar* globalTable = nullptr; // 3 bytes per colour
    int globalColours = 0;              // from the screen descriptor, even without a table
    int background = -1;                // index into the global table; -1 without one
    int transparent = -1;               // from the last Graphic Control Extension before the frame
    int left = 0, top = 0, width = 0, height = 0;
    const uchar* localTable = nullptr;
    int localColours = 0;
    bool interlaced = false;
    int minCodeSize = 0;
    qint64 data = 0; // offset of the first data sub-block's length byte
};

// Walks the file to the first frame. Refuses what the engine refused before it decoded
// GIF itself: truncated headers and tables, a trailer or an unknown block before the
// first frame, a minimum code size outside 1..11, and a screen above the size limit; and
// a first frame of no pixels, which leaves nothing to decode.
LoadError readFirstFrame(const uchar* d, qint64 n, FirstFrame& f) {
    if (n < 13)
        return LoadError::Truncated;
    f.screenWidth = u16(d + 6);
    f.screenHeight = u16(d + 8);
    if (f.screenWidth != 0 && f.screenHeight != 0 && !pictureFitsMemoryLimit(f.screenWidth, f.screenHeight))
        return LoadError::TooLarge;
    qint64 p = 13;
    f.globalColours = 2 << (d[10] & 7);
    if (d[10] & 0x80) {
        if (p + 3 * f.globalColours <= n)
            f.globalTable = d + p;
        f.background = d[11];
        p += 3 * f.globalColours;
    }
    for (;;) {
        if (p >= n)
            return LoadError::Truncated;
        const uchar block = d[p];
        if (block == 0x3B) // trailer before any frame: no picture at all
            return LoadError::CorruptData;
        if (block == 0x21) { // extension: label, then sub-blocks
            const bool graphicControl = p + 1 < n && d[p + 1] == 0xF9;
            p += 2;
            if (graphicControl && p < n && d[p] != 0) {
                // Packed flags, delay (2 bytes), transparent index. A shorter block
                // carries no transparent index.
                f.transparent = d[p] >= 4 && p + 4 < n && (d[p + 1] & 1) ? d[p + 4] : -1;
            }
            while (p < n && d[p] != 0)
                p += 1 + d[p];
            if (++p > n)
                return LoadError::Truncated;
            continue;
        }
        if (block != 0x2C)
            return LoadError::CorruptData;
        break;
    }
    if (p + 11 > n)
        return LoadError::Truncated;
    f.left = u16(d + p + 1);
    f.top = u16(d + p + 3);
    f.width = u16(d + p + 5);
    f.height = u16(d + p + 7);
    const uchar flags = d[p + 9];
    f.interlaced = flags & 0x40;
    p += 10;
    if (flags & 0x80) {
        f.localColours = 2 << (flags & 7);
        if (p + 3 * f.localColours <= n)
            f.localTable = d + p;
        p += 3 * f.localColours;
    }
    if (p >= n)
        return LoadError::Truncated;
    f.minCodeSize = d[p++];
    if (f.minCodeSize < 1 || f.minCodeSize > 11)
        return LoadError::CorruptData;
    if (f.width == 0 || f.height == 0)
        return LoadError::CorruptData;
    f.data = p;
    return LoadError::None;
}

struct Canvas {
    int width = 0, height = 0;
    LoadError error = LoadError::None; // a canvas the decoder refuses
};

// The canvas is the logical screen; a screen side of 0 takes the frame's far edge.
Canvas canvasOf(const FirstFrame& f) {
    Canvas c;
    c.width = f.screenWidth > 0 ? f.screenWidth : f.left + f.width;
    c.height = f.screenHeight > 0 ? f.screenHeight : f.top + f.height;
    // Qt's size check (the size it reports replaces a screen side more than ten times the
    // frame's and above 2000 by the frame's far edge) and its own limit, kept so that the
    // same files are refused with the same codes.
    auto reported = [](int screen, int offset, int frame) {
        return screen <= 0 || screen / 10 > std::max(frame, 200) ? offset + frame : screen;
    };
    const int reportedWidth = reported(f.screenWidth, f.left, f.width);
    const int reportedHeight = reported(f.screenHeight, f.top, f.height);
    if (reportedWidth <= 0 || reportedHeight <= 0)
        c.error = LoadError::CorruptData;
    else if (!pictureFitsMemoryLimit(reportedWidth, reportedHeight))
        c.error = LoadError::TooLarge;
    else if (qint64(c.width) * c.height >= qint64(16384) * 16384 ||
             !pictureFitsMemoryLimit(c.width, c.height))
        c.error = LoadError::CorruptData;
    return c;
}

// The frame's LZW data sub-blocks joined; a last block cut short by the end of the file
// counts with what it holds.
std::vector<uchar> joinSubBlocks(const uchar* d, qint64 n, qint64 p) {
    qint64 total = 0;
    for (qint64 q = p; q < n && d[q] != 0; q += 1 + d[q])
        total += std::min<qint64>(d[q], n - q - 1);
    std::vector<uchar> out;
    out.reserve(size_t(total));
    for (; p < n && d[p] != 0; p += 1 + d[p])
        out.insert(out.end(), d + p + 1, d + std::min(n, p + 1 + d[p]));
    return out;
}

// LZW codes, least significant bit first.
class CodeReader {
public:
    explicit CodeReader(const std::vector<uchar>& data) : in_(data.data()), end_(data.data() + data.size()) {}
    // The next code of `size` bits; false when the data ends first.
    bool read(int size, int& code) {
        if (count_ < size) {
            if (end_ - in_ >= 8) {
                quint64 v;
                std::memcpy(&v, in_, 8);
                v = qFromLittleEndian(v);
                const int bytes = (63 - count_) >> 3;
                bits_ |= v << count_;
                in_ += bytes;
                count_ += 8 * bytes;
            } else {
                while (count_ < size && in_ != end_) {
                    bits_ |= quint64(*in_++) << count_;
                    count_ += 8;
                }
                if (count_ < size)
                    return false;
            }
        }
        code = int(bits_ & ((quint64(1) << size) - 1));
        bits_ >>= size;
        count_ -= size;
        return true;
    }

private:
    const uchar* in_;
    const uchar* end_;
    quint64 bits_ = 0;
    int count_ = 0;
};

// The codes of a frame's LZW data, with the bookkeeping both decoders share: clear codes,
// the end code, the code width growing with the table and codes the table does not hold.
class LzwCodes {
public:
    LzwCodes(const std::vector<uchar>& data, int minCodeSize)
        : reader_(data), minCodeSize_(minCodeSize), clear_(1 << minCodeSize) {
        restart();
    }

    // The next code that stands for pixels. Data that ends, or an end code, is Truncated
    // (the caller asks only while pixels are missing); a code the table does not hold yet
    // is CorruptData. `entry` is the table entry this code adds (the string of `previous`
    // and the first pixel of `code`'s string), or -1 when it adds none.
    [[gnu::always_inline]] LoadError next(int& code, int& previous, int& entry) {
        for (;;) {
            if (!reader_.read(codeSize_, code))
                return LoadError::Truncated;
            if (code == clear_) {
                restart();
                continue;
            }
            if (code == clear_ + 1)
                return LoadError::Truncated;
            previous = previous_;
            entry = -1;
            if (previous_ < 0) {
                if (code > clear_)
                    return LoadError::CorruptData;
                // Only with a minimum code size of 1 is the next free code (4) already beyond
                // the code size: the next code may be it, so it is read with 3 bits.
                if (next_ >= (1 << codeSize_))
                    ++codeSize_;
            } else {
                if (code > next_ || (code == next_ && next_ >= kMaxCodes))
                    return LoadError::CorruptData;
                if (next_ < kMaxCodes) {
                    entry = next_;
                    // The code size grows once the next free code no longer fits it.
                    if (++next_ >= (1 << codeSize_) && codeSize_ < 12)
                        ++codeSize_;
                }
            }
            previous_ = code;
            return LoadError::None;
        }
    }

private:
    void restart() {
        codeSize_ = minCodeSize_ + 1;
        next_ = clear_ + 2;
        previous_ = -1;
    }

    CodeReader reader_;
    const int minCodeSize_, clear_;
    int codeSize_ = 0, next_ = 0, previous_ = -1;
};

// Where decoded pixels go: the frame's rows in file order (interlaced or not), clipped to
// the canvas. Without a canvas it only counts.
class FrameWriter {
public:
    FrameWriter(QImage* canvas, const FirstFrame& f) : f_(f) {
        if (canvas) {
            bits_ = canvas->bits();
            stride_ = canvas->bytesPerLine();
            canvasHeight_ = canvas->height();
            visibleWidth_ = f.left < canvas->width() ? std::min(f.width, canvas->width() - f.left) : 0;
        }
        startRow();
    }

    // Room in the current row.
    int rowRoom() const { return f_.width - x_; }
    // The current row's pixels from x onward when [x, x + count) is all on the canvas.
    quint32* directRun(int count) const { return row_ && x_ + count <= visibleWidth_ ? row_ + x_ : nullptr; }
    bool visibleAtX() const { return row_ && x_ < visibleWidth_; }
    int visibleRoom() const { return visibleWidth_ - x_; }
    quint32* at() const { return row_ + x_; }
    // Moves on by count pixels (at most rowRoom()).
    void advance(int count) {
        x_ += count;
        if (x_ == f_.width) {
            x_ = 0;
            nextRow();
        }
    }

private:
    void nextRow() {
        if (!f_.interlaced) {
            ++y_;
        } else {
            static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            y_ += kStep[pass_];
            while (y_ >= f_.height && pass_ < 3)
                y_ = kStart[++pass_];
        }
        startRow();
    }
    void startRow() {
        const qint64 canvasY = qint64(f_.top) + y_;
        row_ = bits_ && visibleWidth_ > 0 && y_ < f_.height && canvasY < canvasHeight_
                   ? reinterpret_cast<quint32*>(bits_ + canvasY * stride_) + f_.left
                   : nullptr;
    }

    const FirstFrame& f_;
    uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    int canvasHeight_ = 0, visibleWidth_ = 0;
    int x_ = 0, y_ = 0, pass_ = 0;
    quint32* row_ = nullptr;
};

// The LZW string table: for each code its last pixel's colour, the code of the string
// without that pixel, the string's first colour and its length.
struct LzwTable {
    std::array<quint32, kMaxCodes> colour;
    std::array<quint32, kMaxCodes> first;
    std::array<quint16, kMaxCodes> prefix;
    std::array<quint16, kMaxCodes> length;
    std::array<quint32, kMaxCodes> scratch; // one string, in order
};

// Decodes the frame's width x height pixels from the LZW data into the writer. Data that
// ends early, or an end code before the last pixel, is Truncated; a code the table does
// not hold yet is CorruptData. Data after the last pixel is not looked at.
LoadError decodeLzw(const std::vector<uchar>& data, const FirstFrame& f, const quint32* palette,
                    FrameWriter& out) {
    const qint64 area = qint64(f.width) * f.height;
    if (area == 0)
        return LoadError::None;
    auto t = std::make_unique<LzwTable>();
    const int clear = 1 << f.minCodeSize;
    for (int i = 0; i < clear; ++i) {
        t->colour[size_t(i)] = t->first[size_t(i)] = palette[i];
        t->length[size_t(i)] = 1;
        t->prefix[size_t(i)] = 0;
    }
    qint64 left = area;
    LzwCodes codes(data, f.minCodeSize);
    for (;;) {
        int code = 0, previous = -1, entry = -1;
        if (const LoadError e = codes.next(code, previous, entry); e != LoadError::None)
            return e;
        if (entry >= 0) {
            const auto n = size_t(entry), p = size_t(previous);
            t->prefix[n] = quint16(previous);
            t->first[n] = t->first[p];
            t->colour[n] = code == entry ? t->first[p] : t->first[size_t(code)];
            t->length[n] = quint16(t->length[p] + 1);
        }

        // Emit the string of `code`, or as much of it as the frame still takes.
        const int length = t->length[size_t(code)];
        const int take = int(std::min<qint64>(length, left));
        if (take == length && take <= out.rowRoom()) {
            if (quint32* dst = out.directRun(take)) {
                for (int k = take - 1; k > 0; --k) {
                    dst[k] = t->colour[size_t(code)];
                    code = t->prefix[size_t(code)];
                }
                dst[0] = t->colour[size_t(code)];
                out.advance(take);
                if ((left -= take) == 0)
                    return LoadError::None;
                continue;
            }
        }
        // The string crosses a row end, is cut off by the frame's end or by the canvas.
        bool unpacked = false;
        for (int done = 0; done < take;) {
            const int run = std::min(take - done, out.rowRoom());
            if (out.visibleAtX()) {
                if (!unpacked) {
                    for (int k = length - 1, c = code; k >= 0; --k) {
                        t->scratch[size_t(k)] = t->colour[size_t(c)];
                        c = t->prefix[size_t(c)];
                    }
                    unpacked = true;
                }
                std::copy_n(t->scratch.begin() + done, std::min(run, out.visibleRoom()), out.at());
            }
            out.advance(run);
            done += run;
        }
        if ((left -= take) == 0)
            return LoadError::None;
    }
}

// The same decoding for a frame that is one run of pixels in memory: not interlaced,
// as wide as the canvas and inside it. Every string of the table then lies in the output
// already (where the code it was made from was written, plus one pixel), so a code is a
// copy of earlier output instead of a walk through the table.
LoadError decodeLzwLinear(const std::vector<uchar>& data, const FirstFrame& f, const quint32* palette,
                          quint32* out) {
    const qint64 area = qint64(f.width) * f.height;
    if (area == 0)
        return LoadError::None;
    struct Table {
        std::array<qint64, kMaxCodes> start;
        std::array<quint16, kMaxCodes> length;
    };
    auto t = std::make_unique<Table>();
    const int clear = 1 << f.minCodeSize;
    std::fill_n(t->length.begin(), clear, quint16(1));
    qint64 pos = 0, previousPos = 0;
    LzwCodes codes(data, f.minCodeSize);
    for (;;) {
        int code = 0, previous = -1, entry = -1;
        if (const LoadError e = codes.next(code, previous, entry); e != LoadError::None)
            return e;
        if (entry >= 0) {
            t->start[size_t(entry)] = previousPos;
            t->length[size_t(entry)] = quint16(t->length[size_t(previous)] + 1);
        }
        previousPos = pos;
        quint32* dst = out + pos;
        if (code < clear) {
            *dst = palette[code];
            if (++pos == area)
                return LoadError::None;
            continue;
        }
        const int length = t->length[size_t(code)];
        const quint32* src = out + t->start[size_t(code)];
        if (src + length > dst) {
            // The new string is the previous one and its own first pixel, which this
            // copy writes: copy the previous string, then that pixel.
            const qint64 take = std::min<qint64>(length - 1, area - pos);
            std::copy_n(src, take, dst);
            if (take == length - 1 && pos + length <= area)
                dst[length - 1] = *src;
        } else if (pos + ((length + 7) & ~7) <= area) {
            // Eight pixels at a time, beyond the string's end too (later output
            // overwrites those); the string itself lies before dst.
            for (int k = 0; k < length; k += 8) {
                quint32 chunk[8];
                std::memcpy(chunk, src + k, sizeof chunk);
                std::memcpy(dst + k, chunk, sizeof chunk);
            }
        } else {
            std::copy_n(src, std::min<qint64>(length, area - pos), dst);
        }
        if ((pos += length) >= area)
            return LoadError::None;
    }
}

// The 32-bit value Qt's reader gives a colour index of the first frame: the colour of the
// frame's table (its own or the global one), transparent white beyond the table (which
// includes every index of 256 and up), 0 when there is no table at all, and the
// transparent index with its alpha cleared.
quint32 qtColour(const FirstFrame& f, int index) {
    const uchar* table = f.localTable ? f.localTable : f.globalTable;
    const int colours = f.localTable ? f.localColours : f.globalColours;
    if (index > colours)
        return kOutOfRange;
    quint32 v = 0;
    if (table)
        v = index == colours ? kOutOfRange
                             : qRgb(table[3 * index], table[3 * index + 1], table[3 * index + 2]);
    return index == f.transparent ? v & 0x00FFFFFF : v;
}

// What Qt's reader fills the canvas with when the first frame does not cover it: the
// transparent index's colour, else the global table's background colour, else 0.
quint32 canvasFill(const FirstFrame& f) {
    if (f.transparent >= 0)
        return qtColour(f, f.transparent);
    if (f.background < 0)
        return 0;
    if (f.background >= f.globalColours || !f.globalTable)
        return kOutOfRange;
    const uchar* c = f.globalTable + 3 * f.background;
    return qRgb(c[0], c[1], c[2]);
}

} // namespace

// Notes on where this differs from Qt 6.4's reader (which the engine used before):
// - Pixels of format RGB32 always have alpha 0xFF; Qt left 0x00 in pixels it never wrote
//   or gave an out-of-range or table-less colour (QImage::pixel() hid it).
// - Data beyond the frame's width x height pixels is ignored; Qt wrote it into the rows
//   below a frame smaller than the screen.
// - A first frame of no pixels (0 x 0, W x 0 or 0 x H) is refused as damaged: nothing of
//   the picture was decoded. Qt gave the screen filled with the background (a 0-pixel-wide
//   frame's data as a column at its left).
// - Interlaced frames 3 or 4 rows high, and interlaced frames reaching below the screen,
//   are placed in the interlace order; Qt misplaced rows there.
// - A frame with its own colour table that does not cover the screen: Qt filled the rest
//   with a colour read from the not yet loaded table (uninitialised memory); here the
//   transparent index's colour comes from the frame's table and the background colour from
//   the global one, as the format defines it.
// - Minimum code size 1: codes are 3 bits wide from the second code after a clear code
//   on, as giflib reads and writes them (the first new code, 4, needs 3 bits). Qt's reader
//   widened them one code later and the engine's old pre-check never; both misread such
//   files beyond their first two codes (the pre-check mostly refused them as truncated).
//   Minimum code sizes 9..11 give indices beyond any colour table (transparent white);
//   Qt took them modulo 256.
// - A Graphic Control Extension shorter than 4 bytes sets no transparent index (Qt used a
//   byte left over from an earlier block), and one of 0 bytes is an empty extension (Qt
//   read the next byte as a block length).
DecodedPicture decodeGif(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    FirstFrame f;
    if (const LoadError e = readFirstFrame(d, n, f); e != LoadError::None)
        return decodeFailure(e);

    const Canvas c = canvasOf(f);
    const int canvasWidth = c.width, canvasHeight = c.height;
    const LoadError sizeError = c.error;

    const std::vector<uchar> data = joinSubBlocks(d, n, f.data);
    const bool opaque = f.transparent < 0;
    // RGB32 pixels are written with alpha 0xFF whatever the colour.
    const quint32 alpha = opaque ? 0xFF000000 : 0;
    std::vector<quint32> palette(size_t(1) << f.minCodeSize);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = qtColour(f, int(i)) | alpha;
    if (sizeError != LoadError::None) {
        // Damaged data was reported before the size; find out without a canvas.
        FrameWriter counter(nullptr, f);
        const LoadError e = decodeLzw(data, f, palette.data(), counter);
        return decodeFailure(e != LoadError::None ? e : sizeError);
    }

    QImage canvas(canvasWidth, canvasHeight, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (canvas.isNull())
        return decodeFailure(LoadError::OutOfMemory);
    if (f.left != 0 || f.top != 0 || f.width < canvasWidth || f.height < canvasHeight) {
        const quint32 fill = canvasFill(f) | alpha;
        for (int y = 0; y < canvasHeight; ++y) {
            auto* row = reinterpret_cast<quint32*>(canvas.scanLine(y));
            std::fill(row, row + canvasWidth, fill);
        }
    }
    LoadError error;
    if (!f.interlaced && f.left == 0 && f.width == canvasWidth && f.top + f.height <= canvasHeight &&
        canvas.bytesPerLine() == qsizetype(canvasWidth) * 4) {
        error = decodeLzwLinear(data, f, palette.data(), reinterpret_cast<quint32*>(canvas.scanLine(f.top)));
    } else {
        FrameWriter writer(&canvas, f);
        error = decodeLzw(data, f, palette.data(), writer);
    }
    if (error != LoadError::None)
        return decodeFailure(error);
    DecodedPicture result;
    result.sourceSize = canvas.size();
    result.image = std::move(canvas);
    return result;
}

HeaderFacts gifHeaderFacts(const QByteArray& head) {
    HeaderFacts facts;
    FirstFrame f;
    facts.error = readFirstFrame(reinterpret_cast<const uchar*>(head.constData()), head.size(), f);
    if (facts.error != LoadError::None)
        return facts;
    const Canvas c = canvasOf(f);
    facts.error = c.error;
    facts.size = QSize(c.width, c.height);
    facts.alpha = f.transparent >= 0;
    return facts;
}

} // namespace mevo::detail
