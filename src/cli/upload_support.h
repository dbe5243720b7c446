#pragma once

#include "batch/upload.h"

#include <optional>

namespace mevo {

class Clock;

// The UploadFile hook mevobatch-cli hands to the batch run, or nothing when this build
// has no FTP client to upload with.
std::optional<UploadHook> cliUploadHook(Clock& clock);

} // namespace mevo
