#pragma once

#include "engine/output_encoder.h"

#include <QString>
#include <optional>

namespace mevo {

// "JPG" and "BMP" (the texts of cmbEncode); nothing for any other text. The format stays
// fixed for a whole run.
std::optional<OutputFormat> outputFormatFromText(const QString& text);

// The file name a picture is saved under. Renaming on: the prefix, then the list position
// with at least four digits (0 gives 0000, 12345 gives 12345). Renaming off: the entry's
// file name without its last "." and what follows it (photo.1.PNG gives photo.1).
QString OutputName(int index, const QString& entry, bool renameOn, const QString& prefix,
                   OutputFormat format);

// The folder and the name joined with "/" whatever the folder ends with; the file system
// reads a doubled separator (after the root "/") as one.
QString OutputPath(const QString& outputDir, const QString& name);

// What lOut shows for the output folder: the whole path up to 22 characters, otherwise
// its first 3, "..." and its last 17 (lengths in UTF-16 code units).
QString outputFolderDisplay(const QString& folder);
QString outputFolderLabel(const QString& folder);

inline const QString kOutputLabelPrefix = QStringLiteral("| 输出:");
// The chooser's prompt when the output folder is chosen (cmdODir, mTODir).
inline const QString kChooseOutputFolderPrompt =
    QStringLiteral("请选择文件夹(处理好的文件将被保存到该文件夹)。");

} // namespace mevo
