#include "cli/upload_support.h"

namespace mevo {

// The FTP client (src/ftp) is not part of this build yet, so uploading is refused up
// front instead of running a batch that would upload nothing.
std::optional<UploadHook> cliUploadHook(Clock&) {
    return std::nullopt;
}

} // namespace mevo
