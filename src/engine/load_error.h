#pragma once

#include <QString>

namespace mevo {

// Why a picture could not be turned into pixels. The numbers appear in the status line
// and the error log ("错误代码:N"), so they never change meaning.
enum class LoadError : int {
    None = 0,
    FileMissing = 1,
    FileUnreadable = 2,
    UnknownFormat = 3,
    CorruptData = 4,
    Truncated = 5,
    TooLarge = 6,
    OutOfMemory = 7,
    InvalidSize = 8,
    Unsupported = 9,
};

// Short description shown after the error number.
QString loadErrorDescription(LoadError error);

// "【错误提示】在处理图片时发生错误:(错误代码:N)<description>。" for the status line.
QString loadErrorStatusText(LoadError error);

// "<path>在处理图片时发生错误:(错误代码:N)<description>。" followed by CR LF, for the error log.
QString loadErrorLogLine(const QString& path, LoadError error);

// The largest picture the engine decodes or makes, in bytes of 32-bit pixels (1 GiB,
// about 268 megapixels). A file whose header promises more is refused before decoding,
// so a small file claiming a huge size cannot exhaust memory.
inline constexpr qint64 kMaxPictureBytes = qint64(1) << 30;

// True when a picture of this many pixels stays within kMaxPictureBytes.
inline bool pictureFitsMemoryLimit(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= kMaxPictureBytes / 4 / height;
}

} // namespace mevo
