#pragma once

#include "app/app_state.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace mevo {

// Where uploads go: the six connection fields of AppState, copied at the start of a picture
// so that the network settings window can change them for the pictures that follow.
struct UploadTarget {
    QString FtpName;
    QString FtpUser;
    QString FtpPSW;
    QString WebRootDir;
    QString UploadFolder;
    QString HttpBase;

    static UploadTarget from(const AppState& state) {
        return {state.FtpName,    state.FtpUser,      state.FtpPSW,
                state.WebRootDir, state.UploadFolder, state.HttpBase};
    }
};

struct UploadRequest {
    QString localPath;  // the saved picture
    QString remoteName; // its output name, without folder
    UploadTarget target;
};

// What an upload did: the web address to record (empty when none is to be recorded) and
// the error lines for ErrorLogText, each ending in CR LF.
struct UploadOutcome {
    QString url;
    QStringList errorLines;
};

// UploadFile as the batch run calls it: once per saved picture, in list order, on the
// run's saving thread (never the window's). It reads nothing but its request and what it
// captured, and it must not touch AppState: the run records the outcome there itself.
using UploadHook = std::function<UploadOutcome(const UploadRequest&)>;

} // namespace mevo
