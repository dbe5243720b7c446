/*
 * Builds and writes the batch's error output. writeWholeFile wraps writeFileAtomically and turns a
 * failure into one readable line, and saveErrorLine formats one failed save. writeErrorLog writes
 * the collected text to ErrorLog.txt through writeWholeFile.
 */
#include "batch/output_files.h"

#include "core/atomic_file.h"
#include "core/printable.h"

namespace mevo {

namespace {
const QString kSaveFailed = QStringLiteral("在保存时发生错误:");
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    const WriteOutcome outcome = writeFileAtomically(path, bytes);
    if (outcome.ok)
        return {};
    return printableName(path) + QStringLiteral(": ") + outcome.reason;
}

QString saveErrorLine(const QString& entry, const QString& description) {
    return printableName(entry) + kSaveFailed + description + QLatin1Char('.') + kCrLf;
}

QString errorLogPath(const QString& outputDir) {
    return outputDir + QLatin1Char('/') + kErrorLogName;
}

QString writeErrorLog(const QString& outputDir, const QString& errorLogText) {
    // No byte-order mark is written, only the text and its final CR LF.
    return writeWholeFile(errorLogPath(outputDir), (errorLogText + kCrLf).toUtf8());
}

} // namespace mevo
