#pragma once

#include <QString>

namespace mevo {

// A file name or path as it may be written into a log line, a page or a terminal: every
// control character (line breaks, escape sequences, NUL, DEL and the C1 controls) is
// replaced by U+FFFD, so that a name can neither forge a line nor drive a terminal.
QString printableName(const QString& name);

} // namespace mevo
