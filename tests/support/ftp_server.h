#pragma once

#include "support/temp_dir.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <memory>
#include <optional>

namespace mevotest {

// One login of the test server. permissions are pyftpdlib's letters: "elr" may only list
// and read; the default may also store, delete, rename and make folders.
struct FtpUser {
    QString user;
    QString password;
    QString home = {}; // below the server's root; empty: the root
    QString permissions = QStringLiteral("elradfmwMT");
};

// Something the server does wrong on every data connection once `afterBytes` bytes have
// gone through it: Break drops the connection (and replies 426), Stall stops moving data
// and keeps the connection open. MuteOnce receives the first upload whole and then never
// answers on that control connection (later connections are served).
struct DataFault {
    enum Kind { None, Break, Stall, MuteOnce } kind = None;
    qint64 afterBytes = 0;
};

struct FtpServerOptions {
    QList<FtpUser> users = {FtpUser{QStringLiteral("tester"), QStringLiteral("t3st-pw")}};
    QString account = QStringLiteral("demo"); // gives wwwroot/RegUser/<account>
    // The content of wwwroot/TBImg/ver.ini; nothing means no such file.
    std::optional<QByteArray> versionFile = QByteArray("34\r\n");
    DataFault fault;
    bool web = true;       // also serve wwwroot over HTTP
    bool listDots = false; // a folder's listing names "." and ".." too
};

// A real FTP server (pyftpdlib) on a free loopback port over a fresh temporary folder with
// the hosted layout:
//   wwwroot/RegUser/<account>/   wwwroot/TBImg/ver.ini
// and, unless switched off, `python3 -m http.server` over wwwroot on another free port.
// Both listen when the constructor returns (check started()); the destructor stops them,
// and so does the end of the thread that made them (make them on the test's own thread).
class FtpServer {
public:
    explicit FtpServer(FtpServerOptions options = {});
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool started() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    int ftpPort() const { return ftpPort_; }
    int httpPort() const { return httpPort_; }
    QString ftpAddress() const; // "ftp://127.0.0.1:<port>"
    QString httpBase() const;   // "http://127.0.0.1:<port>", the web root
    QString user() const { return options_.users.first().user; }
    QString password() const { return options_.users.first().password; }
    QString account() const { return options_.account; }
    QString accountFolder() const; // "RegUser/<account>", as UploadFolder expects it

    // The server's root folder on disk and paths below it.
    QString root() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.file(relative); }
    QByteArray read(const QString& relative) const;
    // Every file below the root, as paths relative to it, sorted.
    QStringList files() const;

private:
    FtpServerOptions options_;
    TempDir dir_;
    std::unique_ptr<QProcess> ftp_;
    std::unique_ptr<QProcess> http_;
    int ftpPort_ = 0;
    int httpPort_ = 0;
    QString error_;
};

// A loopback TCP port that takes connections into its backlog and never says a word: an
// FTP client waits there for a greeting that never comes.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }
    QString ftpAddress() const;
    // True when a client connected since the last call (takes the connection off the backlog).
    bool contacted();

private:
    int socket_ = -1;
    int port_ = 0;
};

// A loopback port on which nothing listens: connections are refused at once.
int unusedLoopbackPort();

struct HttpReply {
    long status = 0; // 0 when no answer came
    QByteArray body;
};
// GET over HTTP with a 10-second limit.
HttpReply httpGet(const QString& url);

} // namespace mevotest
