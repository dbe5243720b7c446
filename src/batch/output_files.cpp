#include "batch/output_files.h"

#include <QSaveFile>

namespace mevo {

namespace {
const QString kSaveFailed = QStringLiteral("在保存时发生错误:");
const QString kCrLf = QStringLiteral("\r\n");

QString failure(const QString& path, const QString& reason) {
    return path + QStringLiteral(": ") + reason;
}
} // namespace

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failure(path, reason);
    }
    if (!file.commit())
        return failure(path, file.errorString());
    return {};
}

QString whyNotWritable(const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(path, file.errorString());
    file.cancelWriting();
    return {};
}

QString saveErrorLine(const QString& entry, const QString& description) {
    return entry + kSaveFailed + description + QLatin1Char('.') + kCrLf;
}

QString errorLogPath(const QString& outputDir) {
    return outputDir + QLatin1Char('/') + kErrorLogName;
}

QString writeErrorLog(const QString& outputDir, const QString& errorLogText) {
    return writeWholeFile(errorLogPath(outputDir), (errorLogText + kCrLf).toUtf8());
}

} // namespace mevo
