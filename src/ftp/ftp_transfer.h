#pragma once

#include "ftp/ftp_client.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace mevo {

// Where uploaded pictures go and how the web shows them. WebRootDir is the web root's
// folder relative to the FTP login folder and ends with "/" unless empty; UploadFolder is
// the picture folder below it, without a "/" at either end; HttpBase is the web address of
// the web root, without a trailing "/".
struct UploadTarget {
    QString FtpName; // "ftp://host" or "ftp://host:port"
    QString FtpUser;
    QString FtpPSW;
    QString WebRootDir;
    QString UploadFolder;
    QString HttpBase;
};

// "YYMMDDHHMMSS_": two digits each, 24-hour clock. 8 February 2009, 15:30:12 gives
// "090208153012_".
QString uploadTimeStamp(const QDateTime& at);

// WebRootDir + UploadFolder + "/" + stamp + name, relative to the login folder.
QString uploadRemotePath(const UploadTarget& target, const QString& stamp, const QString& remoteName);

// HttpBase, then "/" + UploadFolder when there is one, then "/" + stamp + name. The picture
// folder and the name are percent-encoded (UTF-8) wherever they hold something an address
// or an unquoted src= attribute cannot carry: spaces, quotes, <, >, #, ?, %, & , = and
// every non-ASCII character. HttpBase is used as it is.
QString uploadWebAddress(const UploadTarget& target, const QString& stamp, const QString& remoteName);

// What went wrong with a transfer, in words: the failure's kind and the FTP library's or
// the server's own words (for a log line of code 1 or 2, which names no cause).
QString transferFailureWords(const FtpResult& transfer);

struct UploadResult {
    // The web address to record; set only when the server holds the whole file under its
    // final name.
    std::optional<QString> address;
    // A line for the run's error log, ending in CR LF; empty on success.
    QString errorLine;
    QString remotePath; // where the file went, or was meant to go
    FtpResult transfer;
};

// Uploads one saved picture under its time-stamped name. localPath is the saved file,
// remoteName its output name without folder. The time stamp is taken from now() once,
// as the upload starts. Blocks for the whole transfer, so call it from a worker thread; it
// gives up when the server does not answer the connection within options.connectTimeout or
// goes silent (no reply, no data moving) for options.stallTimeout, and
// options.cancelRequested may abort it sooner.
//
// The error line carries an error number ("错误代码:N"):
//   1  the FTP library could not be set up     } these two lines are fixed texts
//   2  no connection or no login               } and do not name the file
//   3  the server refused the store (its reply follows), e.g. no permission, no such folder
//   4  the connection broke off during the transfer
//   5  the server went silent
//   6  the local file could not be read
//   7  the remote name or folder holds CR, LF or NUL (nothing was sent)
//   8  cancelled
// From 3 on the line begins with localPath. Whatever failed, no address is recorded.
UploadResult UploadFile(const UploadTarget& target, const QString& localPath, const QString& remoteName,
                        const std::function<QDateTime()>& now, const FtpOptions& options = {});

// Fetches one file of the hosted space (login: "ftp://" + HostedFtpHost, HostedFtpUser,
// HostedFtpPassword) in binary mode. The local file is replaced only when the whole file
// arrived. The caller's "connection made" flag is the result's connected: true even when
// the server has no such file, so a caller looks for the local file afterwards.
FtpResult DownloadFile(const FtpLogin& hosted, const QString& remotePath, const QString& localPath,
                       const FtpOptions& options = {});

} // namespace mevo
