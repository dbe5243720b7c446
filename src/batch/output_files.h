#pragma once

#include <QByteArray>
#include <QString>

namespace mevo {

// Writes the bytes as the whole new content of the file (writeFileAtomically): the file
// appears complete or keeps what it held before, and a link at the path is replaced, never
// followed. Returns an empty text on success, otherwise the path and why it failed
// ("…: 磁盘空间不足" on a full disk).
QString writeWholeFile(const QString& path, const QByteArray& bytes);

// The error line of a failed save: the list entry, "在保存时发生错误:", the description
// (empty when the encoder only reported failure), "." and CR LF. Control characters of the
// entry are shown as U+FFFD, so that a file name cannot forge a line of the log.
QString saveErrorLine(const QString& entry, const QString& description);

inline const QString kErrorLogName = QStringLiteral("ErrorLog.txt");
QString errorLogPath(const QString& outputDir);

// ErrorLog.txt in the output folder: the error text exactly, followed by one CR LF, in
// UTF-8. Returns an empty text on success, otherwise why it could not be written.
QString writeErrorLog(const QString& outputDir, const QString& errorLogText);

} // namespace mevo
