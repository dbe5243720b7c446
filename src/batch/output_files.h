#pragma once

#include <QByteArray>
#include <QString>

namespace mevo {

// Writes the bytes as the whole new content of the file: the file appears complete or
// keeps what it held before. Returns an empty text on success, otherwise why it failed
// (naming the path).
QString writeWholeFile(const QString& path, const QByteArray& bytes);

// Why a file at this path cannot be written, found by trying to create it (nothing is
// left behind); empty when it could be.
QString whyNotWritable(const QString& path);

// The error line of a failed save: the list entry, "在保存时发生错误:", the description
// (empty when the encoder only reported failure), "." and CR LF.
QString saveErrorLine(const QString& entry, const QString& description);

inline const QString kErrorLogName = QStringLiteral("ErrorLog.txt");
QString errorLogPath(const QString& outputDir);

// ErrorLog.txt in the output folder: the error text exactly, followed by one CR LF, in
// UTF-8. Returns an empty text on success, otherwise why it could not be written.
QString writeErrorLog(const QString& outputDir, const QString& errorLogText);

} // namespace mevo
