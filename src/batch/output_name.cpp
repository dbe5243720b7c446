/*
 * Chooses output file names and paths, and shortens the output folder for its label.
 */
#include "batch/output_name.h"

namespace mevo {

namespace {
constexpr int kMinimumDigits = 4;
constexpr qsizetype kLongestFolderShown = 22;
constexpr qsizetype kFolderHead = 3;
constexpr qsizetype kFolderTail = 17;
} // namespace

std::optional<OutputFormat> outputFormatFromText(const QString& text) {
    if (text == QLatin1String("JPG"))
        return OutputFormat::Jpg;
    if (text == QLatin1String("BMP"))
        return OutputFormat::Bmp;
    return std::nullopt;
}

QString OutputName(int index, const QString& entry, bool renameOn, const QString& prefix,
                   OutputFormat format) {
    if (renameOn)
        return prefix + QStringLiteral("%1").arg(index, kMinimumDigits, 10, QLatin1Char('0')) +
               outputExtension(format);
    // Only the part after the last "/" is searched for a dot, so "a.b/photo" keeps "photo" whole.
    QString name = entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name + outputExtension(format);
}

QString OutputPath(const QString& outputDir, const QString& name) {
    return outputDir + QLatin1Char('/') + name;
}

QString outputFolderDisplay(const QString& folder) {
    if (folder.size() <= kLongestFolderShown)
        return folder;
    // A 30-character path shows as its first 3 characters, "..." and its last 17, which is 23
    // characters, one more than the limit of 22.
    return folder.left(kFolderHead) + QStringLiteral("...") + folder.right(kFolderTail);
}

QString outputFolderLabel(const QString& folder) {
    return kOutputLabelPrefix + outputFolderDisplay(folder);
}

} // namespace mevo
