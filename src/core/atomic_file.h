#pragma once

#include <QByteArray>
#include <QString>

namespace mevo {

struct WriteOutcome {
    bool ok = false;
    int errorNumber = 0; // errno of the step that failed
    QString reason;      // what went wrong, in words, for an error line; empty when ok
};

// Writes the bytes as the whole new content of the file: into a hidden temporary file beside
// it, checked after every write and after closing, then renamed over the path. The file
// appears complete or keeps what it held: a full disk, a missing folder or a refused write
// leaves the old file untouched and no temporary file behind. A symbolic link at the path is
// replaced by the new file; the file it points to is never written. A file that is replaced
// keeps its permissions; a new one gets the usual ones (0666 less the umask).
WriteOutcome writeFileAtomically(const QString& path, const QByteArray& bytes);

// The words for an errno of a failed write: "磁盘空间不足" for a full disk, and so on.
QString writeErrorText(int errorNumber);

} // namespace mevo
