/*
 * Runs throwaway servers for tests. FtpServer lays out a hosted folder tree in a temp folder and
 * starts an FTP script under the system Python, given a JSON user list and optional fault and
 * listing flags. It can also start Python's http.server over wwwroot. The constructor blocks until
 * each server prints its port or a shared deadline passes, and records failures in error_ rather
 * than throwing. SilentServer listens on loopback without ever accepting, unusedLoopbackPort
 * yields a port nothing listens on, and httpGet fetches an address through libcurl.
 */
#include "support/ftp_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <csignal>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mevotest {

namespace {

// The system's Python: it carries pyftpdlib (Debian python3-pyftpdlib), which a Python
// earlier on PATH may not.
const QString kPython = QStringLiteral("/usr/bin/python3");
// One deadline built from this covers the FTP wait and then the HTTP wait, so the HTTP server gets
// only the time that is left.
constexpr int kStartSeconds = 15;

// Standard output stays readable for awaitPort. With quietErrors, stderr goes to the null device;
// otherwise it is forwarded to the test's stderr, so startup failures show there.
void launch(QProcess& process, const QStringList& arguments, bool quietErrors) {
    // A test that crashes never runs the destructor; the servers then end with it instead
    // of holding the test's output open (the signal comes when the starting thread ends).
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process.setProgram(kPython);
    process.setArguments(arguments);
    process.setProcessChannelMode(quietErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    if (quietErrors)
        process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
}

// The number in group 1 of the first line of stdout that matches, or 0 when none came
// before the deadline.
int awaitPort(QProcess& process, const QRegularExpression& pattern, const QDeadlineTimer& deadline) {
    // Stdout is buffered and complete lines are tested one at a time; lines that do not match are
    // discarded. "port 40123\n" gives 40123. A partial line waits for more data.
    QByteArray output;
    while (!deadline.hasExpired()) {
        const qsizetype end = output.indexOf('\n');
        if (end >= 0) {
            const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output.left(end)));
            if (match.hasMatch())
                return match.captured(1).toInt();
            output.remove(0, end + 1);
            continue;
        }
        // A process that has exited can send no more lines, so the function returns 0 without
        // waiting out the deadline.
        if (process.state() == QProcess::NotRunning)
            return 0;
        // The wait is never below 1 ms. An infinite QDeadlineTimer reports -1, which
        // waitForReadyRead would treat as no limit.
        if (process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            output += process.readAllStandardOutput();
    }
    return 0;
}

// Does nothing if the process never started or has already ended. Otherwise the process gets 3 s
// to end after SIGTERM, then it is killed and given another 3 s.
void stop(std::unique_ptr<QProcess>& process) {
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}

// The zeroed sin_port asks the kernel for a free port, and getsockname reads back the one chosen.
// The function returns the descriptor, or -1 with *port unchanged.
int boundLoopbackSocket(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (::bind(fd, generic, length) != 0 || ::getsockname(fd, generic, &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// libcurl write callback. Returning the full byte count tells curl every byte was taken; any other
// value aborts the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* body) {
    static_cast<QByteArray*>(body)->append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

FtpServer::FtpServer(FtpServerOptions options) : options_(std::move(options)) {
    dir_.mkdir(QStringLiteral("wwwroot/RegUser/") + options_.account);
    dir_.mkdir(QStringLiteral("wwwroot/TBImg"));
    if (options_.versionFile)
        dir_.write(QStringLiteral("wwwroot/TBImg/ver.ini"), *options_.versionFile);

    QJsonArray users;
    // Each user's home folder is created under the root, and the user is passed as JSON with a
    // pyftpdlib permission string.
    for (const FtpUser& u : options_.users) {
        dir_.mkdir(u.home);
        users.append(QJsonObject{
            {"user", u.user}, {"password", u.password}, {"home", u.home}, {"perm", u.permissions}});
    }
    QStringList arguments{QStringLiteral(MEVO_TEST_SUPPORT_DIR "/ftp_server.py"), QStringLiteral("--root"),
                          dir_.path(), QStringLiteral("--users"),
                          QString::fromUtf8(QJsonDocument(users).toJson(QJsonDocument::Compact))};
    // The fault is given as "kind:afterBytes", for example "stall:4096".
    if (options_.fault.kind != DataFault::None) {
        arguments << QStringLiteral("--fault")
                  << QStringLiteral("%1:%2")
                         .arg(options_.fault.kind == DataFault::Break   ? "break"
                              : options_.fault.kind == DataFault::Stall ? "stall"
                                                                        : "mute")
                         .arg(options_.fault.afterBytes);
    }

    if (options_.listDots)
        arguments << QStringLiteral("--list-dots");

    // Both interpreters start side by side; each prints its port once it listens.
    ftp_ = std::make_unique<QProcess>();
    launch(*ftp_, arguments, false);
    if (options_.web) {
        http_ = std::make_unique<QProcess>();
        // -u makes output unbuffered so the "Serving HTTP" line arrives promptly. Port 0 lets the
        // server pick its own port, and it serves only wwwroot on 127.0.0.1.
        launch(*http_,
               {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                QStringLiteral("--directory"), dir_.file(QStringLiteral("wwwroot"))},
               true);
    }
    const QDeadlineTimer deadline(kStartSeconds * 1000);
    ftpPort_ = awaitPort(*ftp_, QRegularExpression(QStringLiteral("^port (\\d+)")), deadline);
    if (ftpPort_ == 0)
        error_ = QStringLiteral("pyftpdlib did not start (its messages are above); ") + ftp_->errorString();
    if (http_) {
        httpPort_ = awaitPort(*http_, QRegularExpression(QStringLiteral("^Serving HTTP on \\S+ port (\\d+)")),
                              deadline);
        // Appended to error_, so a failure of both servers is reported together.
        if (httpPort_ == 0)
            error_ += QStringLiteral(" http.server did not start; ") + http_->errorString();
    }
}

FtpServer::~FtpServer() {
    stop(ftp_);
    stop(http_);
}

QString FtpServer::ftpAddress() const {
    return QStringLiteral("ftp://127.0.0.1:%1").arg(ftpPort_);
}

QString FtpServer::httpBase() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(httpPort_);
}

QString FtpServer::accountFolder() const {
    return QStringLiteral("RegUser/") + options_.account;
}

QByteArray FtpServer::read(const QString& relative) const {
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every regular file, hidden ones included, found recursively, as paths relative to the root and
// sorted.
QStringList FtpServer::files() const {
    QStringList found;
    const QDir root(dir_.path());
    QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(root.relativeFilePath(it.next()));
    found.sort();
    return found;
}

SilentServer::SilentServer() {
    socket_ = boundLoopbackSocket(&port_);
    // A backlog of 16 lets the test's connection attempts queue up without ever being accepted. On
    // failure the socket is -1 and the port 0.
    if (socket_ >= 0 && ::listen(socket_, 16) != 0) {
        ::close(socket_);
        socket_ = -1;
        port_ = 0;
    }
}

SilentServer::~SilentServer() {
    if (socket_ >= 0)
        ::close(socket_);
}

QString SilentServer::ftpAddress() const {
    return QStringLiteral("ftp://127.0.0.1:%1").arg(port_);
}

bool SilentServer::contacted() {
    // A listening socket turns readable when a connection waits in its backlog; it is
    // never accepted, so the client is left waiting.
    pollfd entry{socket_, POLLIN, 0};
    // A timeout of 0 makes poll only check, never wait.
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
}

int unusedLoopbackPort() {
    int port = 0;
    // The socket is bound but never put into listening and is closed at once, so the returned port
    // has no listener, or the port is 0 if binding failed.
    const int fd = boundLoopbackSocket(&port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

HttpReply httpGet(const QString& url) {
    HttpReply reply;
    CURL* curl = curl_easy_init();
    if (!curl)
        return reply;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // An empty proxy string makes curl connect directly to the loopback server, whatever proxy the
    // environment names.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // NOSIGNAL keeps curl from using signals for its timeouts, which matters in a threaded test
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    // The status is read only after a successful transfer. Otherwise the reply keeps its initial
    // status along with whatever body arrived.
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}

} // namespace mevotest
