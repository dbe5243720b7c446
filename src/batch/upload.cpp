#include "batch/upload.h"

namespace mevo {

UploadTarget uploadTargetFrom(const AppState& state) {
    return {state.FtpName, state.FtpUser, state.FtpPSW, state.WebRootDir, state.UploadFolder, state.HttpBase};
}

UploadHook ftpUploadHook(std::function<QDateTime()> now) {
    return [now = std::move(now)](const UploadRequest& request) {
        FtpOptions options;
        options.cancelRequested = request.cancelRequested;
        const UploadResult result =
            UploadFile(request.target, request.localPath, request.remoteName, now, options);
        UploadOutcome outcome;
        outcome.url = result.address.value_or(QString());
        if (!result.errorLine.isEmpty())
            outcome.errorLines << result.errorLine;
        return outcome;
    };
}

} // namespace mevo
