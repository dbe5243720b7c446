/*
 * Turns a LoadError into user-facing text. loadErrorDescription maps each code to a short phrase.
 * The status and log texts share one body built by processingFailed: a fixed prefix, the numeric
 * code in parentheses, the phrase and a closing full stop. The status text puts its own prefix in
 * front of that body. The log line leads with the printable path and ends in CR LF.
 */
#include "engine/load_error.h"

#include "core/printable.h"

namespace mevo {

namespace {
const QString kProcessingFailed = QStringLiteral("在处理图片时发生错误:(错误代码:");
const QString kStatusPrefix = QStringLiteral("【错误提示】");
} // namespace

QString loadErrorDescription(LoadError error) {
    switch (error) {
    case LoadError::None:
        return {};
    case LoadError::FileMissing:
        return QStringLiteral("文件不存在");
    case LoadError::FileUnreadable:
        return QStringLiteral("无法读取文件");
    case LoadError::UnknownFormat:
        return QStringLiteral("不是可识别的图片格式");
    case LoadError::CorruptData:
        return QStringLiteral("图片数据已损坏");
    case LoadError::Truncated:
        return QStringLiteral("图片文件不完整");
    case LoadError::TooLarge:
        return QStringLiteral("图片尺寸过大");
    case LoadError::OutOfMemory:
        return QStringLiteral("内存不足");
    case LoadError::InvalidSize:
        return QStringLiteral("图片尺寸设置无效");
    case LoadError::Unsupported:
        return QStringLiteral("不支持的图片编码方式");
    }
    // Reached only for a value outside the enumerators, such as an integer cast to LoadError; it
    // gets an empty description.
    return {};
}

static QString processingFailed(LoadError error) {
    // The number shown is the enum's underlying int, so Truncated prints 5.
    return kProcessingFailed + QString::number(static_cast<int>(error)) + QLatin1Char(')') +
           loadErrorDescription(error) + QStringLiteral("。");
}

QString loadErrorStatusText(LoadError error) {
    return kStatusPrefix + processingFailed(error);
}

QString loadErrorLogLine(const QString& path, LoadError error) {
    return printableName(path) + processingFailed(error) + QStringLiteral("\r\n");
}

} // namespace mevo
