/*
 * Wraps the FTP library's UploadFile as the batch run's upload hook, carrying the run's cancel
 * flag into each transfer and turning its result into an address and error lines.
 */
#include "batch/upload.h"

namespace mevo {

UploadHook ftpUploadHook(std::function<QDateTime()> now) {
    // now is moved into the closure, so each copy of the hook keeps its own clock.
    return [now = std::move(now)](const UploadRequest& request) {
        FtpOptions options;
        options.cancelRequested = request.cancelRequested;
        const UploadResult result =
            UploadFile(request.target, request.localPath, request.remoteName, now, options);
        UploadOutcome outcome;
        // A failed transfer with no address records an empty URL.
        outcome.url = result.address.value_or(QString());
        if (!result.errorLine.isEmpty()) {
            outcome.errorLines << result.errorLine;
            outcome.reason = transferFailureWords(result.transfer);
        }
        return outcome;
    };
}

} // namespace mevo
