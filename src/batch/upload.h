#pragma once

#include "ftp/ftp_transfer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace mevo {

struct UploadRequest {
    QString localPath;  // the saved picture
    QString remoteName; // its output name, without folder
    UploadTarget target;
    // True once the run is being torn down; a long transfer may give up then.
    std::function<bool()> cancelRequested;
};

// What an upload did: the web address to record (empty when none is to be recorded) and
// the error lines for ErrorLogText, each ending in CR LF.
struct UploadOutcome {
    QString url;
    QStringList errorLines;
    QString reason; // why it failed, in words; empty when it did not
};

// UploadFile as the batch run calls it: once per saved picture, in list order, on the
// run's saving thread (never the window's). It reads nothing but its request and what it
// captured, and it must not touch AppState: the run records the outcome there itself.
using UploadHook = std::function<UploadOutcome(const UploadRequest&)>;

// The hook that uploads through the FTP library's UploadFile, taking each time stamp from
// now() (the Clock seam of the caller; it is called on the saving thread).
UploadHook ftpUploadHook(std::function<QDateTime()> now);

} // namespace mevo
