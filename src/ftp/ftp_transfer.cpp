/*
 * Builds everything one picture upload needs: a time-stamped remote path, the web address, and a
 * CR LF-terminated error-log line with a numbered cause when the upload fails. It also wraps one
 * download. UploadFile first rejects CR, LF or NUL in the remote parts. It then takes the stamp
 * once from now(), builds the remote path, hands the store to an FtpClient and, only on success,
 * builds the address from the same stamp and name. failureLine maps each failure kind to a number
 * and a cause, which namedErrorLine and transferFailureWords both reuse. Codes 1 and 2 instead get
 * fixed lines that do not name the file.
 */
#include "ftp/ftp_transfer.h"

#include "core/printable.h"

#include <QUrl>

namespace mevo {

namespace {

// Fixed lines for codes 1 and 2; they carry no CR LF, and UploadFile appends it.
const QString kNoHandleLine = QStringLiteral("在传输文件时发生错误:(错误代码:1)。");
const QString kNoConnectionLine = QStringLiteral("在传输文件时发生错误:(错误代码:2)。");
// An open prefix that namedErrorLine completes with the number, ")", the cause and the closing
// full stop.
const QString kTransferFailed = QStringLiteral("在传输文件时发生错误:(错误代码:");
const QString kStoreRefused = QStringLiteral("服务器拒绝保存文件");
const QString kTransferBroken = QStringLiteral("传输中断");
const QString kServerSilent = QStringLiteral("服务器长时间无响应");
const QString kLocalFileUnreadable = QStringLiteral("无法读取本地文件");
const QString kNameHoldsLineBreak = QStringLiteral("文件名或文件夹名含有换行符");
const QString kUploadCancelled = QStringLiteral("上传已取消");
const QString kCrLf = QStringLiteral("\r\n");
const QString kStampFormat = QStringLiteral("yyMMddHHmmss_");

// Kept as they are in an address: the unreserved characters (never encoded by
// toPercentEncoding) and these sub-delimiters, harmless in a path and in an unquoted src=.
const QByteArray kKeptInAddress = "!$()*+,;:@";

// Percent-encodes as UTF-8, keeping the unreserved characters, kKeptInAddress and alsoKept. The
// folder passes "/" so its sub-folder separators survive, while the name passes nothing, so a "/"
// in it becomes %2F. "a b.jpg" gives "a%20b.jpg".
QString encodedForAddress(const QString& text, const QByteArray& alsoKept) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, kKeptInAddress + alsoKept));
}

// Numbers 3 and up continue the two of the connection; each names one kind of failure
// after the connection, and never changes meaning.
struct FailureLine {
    // The code written after "错误代码:".
    int number;
    // The text placed after the closing parenthesis.
    QString cause;
};

// A Refused failure carries the server's reply after a colon when there is one. Any kind not
// listed, None, NoHandle and Connect included, falls to code 4; UploadFile and
// transferFailureWords handle NoHandle and Connect before reaching here.
FailureLine failureLine(const FtpResult& transfer) {
    switch (transfer.failure) {
    case FtpFailure::Refused:
        return {3,
                transfer.reply.isEmpty() ? kStoreRefused : kStoreRefused + QLatin1Char(':') + transfer.reply};
    case FtpFailure::TimedOut:
        return {5, kServerSilent};
    case FtpFailure::LocalFile:
        return {6, kLocalFileUnreadable};
    case FtpFailure::BadRequest:
        return {7, kNameHoldsLineBreak};
    case FtpFailure::Cancelled:
        return {8, kUploadCancelled};
    default:
        return {4, kTransferBroken};
    }
}

// "<file>在传输文件时发生错误:(错误代码:N)<cause>。" + CR LF. A line break in the file's
// path would split the log line: control characters show as U+FFFD.
QString namedErrorLine(const QString& localPath, const FtpResult& transfer) {
    const QString file = printableName(localPath);
    QString cause = failureLine(transfer).cause;
    // A server reply may hold CR or LF; turning them into spaces keeps the trailing CR LF the only
    // line break in the log line.
    cause.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return file + kTransferFailed + QString::number(failureLine(transfer).number) + QLatin1Char(')') + cause +
           QStringLiteral("。") + kCrLf;
}

} // namespace

// NoHandle and Connect get their own words, because failureLine would report them as a broken
// transfer. Every later kind takes failureLine's cause.
QString transferFailureWords(const FtpResult& transfer) {
    QString words;
    switch (transfer.failure) {
    case FtpFailure::None:
        return {};
    case FtpFailure::NoHandle:
        words = QStringLiteral("FTP功能无法启动");
        break;
    case FtpFailure::Connect:
        words = QStringLiteral("无法连接或登录FTP服务器");
        break;
    default:
        words = failureLine(transfer).cause;
        break;
    }
    // The server's reply is preferred over the library's error text.
    QString detail = transfer.reply.isEmpty() ? transfer.error : transfer.reply;
    detail.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Detail already inside the words is not repeated. For a Refused store with reply "550
    // denied", the cause already ends in ":550 denied", so it is returned unchanged.
    return detail.isEmpty() || words.contains(detail)
               ? words
               : words + QStringLiteral(" (") + detail + QLatin1Char(')');
}

// The stamp ends in "_", so callers join it straight to the name.
QString uploadTimeStamp(const QDateTime& at) {
    return at.toString(kStampFormat);
}

QString uploadRemotePath(const UploadTarget& target, const QString& stamp, const QString& remoteName) {
    // No separator is added after WebRootDir; it must end in "/" itself. "www/", "pics",
    // "090208153012_" and "a.jpg" give "www/pics/090208153012_a.jpg".
    return target.WebRootDir + target.UploadFolder + QLatin1Char('/') + stamp + remoteName;
}

QString uploadWebAddress(const UploadTarget& target, const QString& stamp, const QString& remoteName) {
    QString address = target.HttpBase;
    // Without a picture folder the name follows HttpBase directly. Otherwise HttpBase +
    // "/pics/090208153012_a%20b.jpg".
    if (!target.UploadFolder.isEmpty())
        address += QLatin1Char('/') + encodedForAddress(target.UploadFolder, "/");
    return address + QLatin1Char('/') + stamp + encodedForAddress(remoteName, {});
}

UploadResult UploadFile(const UploadTarget& target, const QString& localPath, const QString& remoteName,
                        const std::function<QDateTime()>& now, const FtpOptions& options) {
    UploadResult result;
    // Checked before the stamp is taken or any connection is made. A bad name yields code 7, and
    // the error text gives transferFailureWords something to show.
    if (holdsLineBreakOrNul(target.WebRootDir) || holdsLineBreakOrNul(target.UploadFolder) ||
        holdsLineBreakOrNul(remoteName)) {
        result.transfer.failure = FtpFailure::BadRequest;
        result.transfer.error = QStringLiteral("the remote name or folder holds a line break or NUL");
        result.errorLine = namedErrorLine(localPath, result.transfer);
        return result;
    }

    // One stamp serves both the remote path and the address, so they match even when the clock
    // moves during the transfer.
    const QString stamp = uploadTimeStamp(now());
    result.remotePath = uploadRemotePath(target, stamp, remoteName);
    const FtpClient client({target.FtpName, target.FtpUser, target.FtpPSW}, options);
    result.transfer = client.store(localPath, result.remotePath);

    // Success leaves errorLine empty; each failure leaves address unset.
    if (result.transfer.ok()) {
        result.address = uploadWebAddress(target, stamp, remoteName);
    } else if (result.transfer.failure == FtpFailure::NoHandle) {
        result.errorLine = kNoHandleLine + kCrLf;
    } else if (result.transfer.failure == FtpFailure::Connect) {
        result.errorLine = kNoConnectionLine + kCrLf;
    } else {
        result.errorLine = namedErrorLine(localPath, result.transfer);
    }
    return result;
}

FtpResult DownloadFile(const FtpLogin& hosted, const QString& remotePath, const QString& localPath,
                       const FtpOptions& options) {
    // A fresh client for each call; the result is passed through as it is.
    return FtpClient(hosted, options).retrieve(remotePath, localPath);
}

} // namespace mevo
