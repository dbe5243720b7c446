#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace mevo {

// Where to connect and as whom. The address is "ftp://host" or "ftp://host:port" (a bare
// host is taken as well); without a port the connection goes to 21. Whatever follows the
// host ("/some/folder") is ignored: remote paths are always relative to the login folder.
struct FtpLogin {
    QString address;
    QString user;
    QString password;
};

// How long a silent or stalled server is waited for. A server that does not answer the
// connection or its greeting fails after connectTimeout; one that stops replying to a
// command or stops moving data fails after stallTimeout.
struct FtpOptions {
    std::chrono::seconds connectTimeout{20};
    std::chrono::seconds stallTimeout{30};
    // Polled while a transfer runs (from the calling thread); returning true aborts it.
    std::function<bool()> cancelRequested;
};

// The host and port an FTP address names; hostError says why there is none.
struct FtpEndpoint {
    QString host; // as written in a URL: IPv6 literals in brackets, international names in ACE
    int port = 21;
    QString hostError;
    bool valid() const { return hostError.isEmpty(); }
};
FtpEndpoint parseFtpAddress(const QString& address);

// True when the text holds CR, LF or NUL: such a name or path could end an FTP command
// early and start another one, so it is never sent.
bool holdsLineBreakOrNul(const QString& text);

enum class FtpFailure {
    None,
    NoHandle,   // the FTP library could not be set up
    BadRequest, // refused before contacting the server (a name with a line break, a bad address)
    Connect,    // no connection or no login
    Refused,    // the server answered a command with an error (permissions, missing folder or file)
    Broken,     // the connection or a data transfer broke off
    TimedOut,   // the server stopped answering or stopped moving data
    LocalFile,  // the local file could not be read or written
    Cancelled,  // cancelRequested said so
};

struct FtpResult {
    FtpFailure failure = FtpFailure::None;
    bool connected = false; // the server accepted the login
    QString error;          // what went wrong, in the FTP library's words; never holds the password
    QString reply;          // the server's last reply line, if it sent one
    bool ok() const { return failure == FtpFailure::None; }
};

struct FtpListing : FtpResult {
    QStringList names;
};

// One FTP operation per call, each on its own connection, in passive binary mode. TLS is
// used when the server offers it (and the server's certificate is then checked); otherwise
// the session stays plain. Remote paths are relative to the login folder ("a/b/c.jpg"; a
// leading "/" and doubled "/" are ignored) and are sent as given, in UTF-8. Every call is
// safe to make from any thread; nothing is shared between calls.
class FtpClient {
public:
    explicit FtpClient(FtpLogin login, FtpOptions options = {});

    // Stores the local file under remotePath, whose folder must exist. The bytes go to a
    // temporary name beside the target first and are renamed over the target (replacing
    // it) only after the server confirmed the whole file, so the target never shows half a
    // file. After a failure the temporary file is deleted when the server still answers;
    // when it had stopped answering, the next store on the same login deletes it first.
    FtpResult store(const QString& localPath, const QString& remotePath) const;

    // Fetches remotePath into localPath. The local file is replaced only when the whole
    // file arrived; otherwise it is left as it was (and none is created).
    FtpResult retrieve(const QString& remotePath, const QString& localPath) const;

    // The names of a folder's entries (NLST), as the server reports them: files and
    // folders alike, "." and ".." included if the server lists them. An empty folder
    // path means the login folder.
    FtpListing listNames(const QString& remoteFolder) const;

    FtpResult remove(const QString& remotePath) const;
    FtpResult rename(const QString& fromPath, const QString& toPath) const;

    // The temporary name store() writes to before renaming.
    static QString temporaryNameFor(const QString& remoteName);

private:
    FtpLogin login_;
    FtpOptions options_;
};

} // namespace mevo
