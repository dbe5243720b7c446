#include "ftp/ftp_client.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QUrl>
#include <curl/curl.h>
#include <mutex>

namespace mevo {

namespace {

const QString kTemporarySuffix = QStringLiteral(".part");
const QString kMaskedPassword = QStringLiteral("******");

bool curlReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

// Remote paths are relative to the login folder: empty segments (a leading "/", "a//b")
// carry no meaning and are dropped.
QStringList pathSegments(const QString& path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The path part of an ftp:// URL; libcurl decodes it again before sending CWD/STOR/RETR.
// Encoding every segment keeps "#", "?", "%" and ";type=" from meaning anything to the URL
// parser.
QByteArray encodedUrlPath(const QStringList& segments) {
    QByteArray path;
    for (const QString& segment : segments) {
        if (!path.isEmpty())
            path += '/';
        path += QUrl::toPercentEncoding(segment);
    }
    return path;
}

FtpResult refusedBeforeSending(FtpFailure failure, const QString& why) {
    FtpResult result;
    result.failure = failure;
    result.error = why;
    return result;
}

bool isLoginReply(const QByteArray& line) {
    return line.startsWith("230") && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
}

// Temporary files a failed upload may have left on a server that could not be asked to
// delete them then (it had stopped answering): the next upload on the same login deletes
// them before its own transfer. Keyed by address and user.
class Leftovers {
public:
    void add(const QString& login, const QString& path) {
        const QMutexLocker lock(&mutex_);
        if (!paths_[login].contains(path))
            paths_[login].append(path);
    }
    QStringList pending(const QString& login) {
        const QMutexLocker lock(&mutex_);
        return paths_.value(login);
    }
    void done(const QString& login, const QStringList& paths) {
        const QMutexLocker lock(&mutex_);
        QStringList& left = paths_[login];
        for (const QString& path : paths)
            left.removeAll(path);
        if (left.isEmpty())
            paths_.remove(login);
    }

private:
    QMutex mutex_;
    QHash<QString, QStringList> paths_;
};

Leftovers& leftovers() {
    static Leftovers all;
    return all;
}

QString loginKey(const FtpLogin& login) {
    const FtpEndpoint endpoint = parseFtpAddress(login.address);
    return endpoint.host + QLatin1Char(':') + QString::number(endpoint.port) + QLatin1Char('|') + login.user;
}

using Clock = std::chrono::steady_clock;

// One libcurl easy handle, used for one request on one connection.
class Session {
public:
    Session(const FtpLogin& login, const FtpOptions& options) : login_(login), options_(options) {}
    ~Session() {
        for (curl_slist* list : lists_)
            curl_slist_free_all(list);
        if (curl_)
            curl_easy_cleanup(curl_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sets up a request for the URL path (relative to the login folder, already encoded).
    // On false, early() tells why; nothing has been sent then.
    bool prepare(const QByteArray& encodedPath);
    FtpResult early() const { return early_; }

    CURL* handle() const { return curl_; }
    void setCommands(CURLoption which, const QStringList& commands);
    void readFrom(QFile* file);
    void writeTo(std::function<bool(const char*, size_t)> sink);

    FtpResult perform();
    CURLcode code() const { return code_; }

private:
    static size_t onReply(char* data, size_t size, size_t count, void* self);
    static size_t onRead(char* buffer, size_t size, size_t count, void* self);
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded);
    QString masked(QString text) const;

    const FtpLogin& login_;
    const FtpOptions& options_;
    CURL* curl_ = nullptr;
    QList<curl_slist*> lists_;
    FtpResult early_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    QByteArray lastReply_;
    bool transferStarted_ = false; // the server opened the data transfer (1xx after STOR/RETR)
    bool droppedData_ = false;     // the watchdog ended a transfer that was under way
    bool loggedIn_ = false;
    bool localError_ = false;
    QFile* input_ = nullptr;
    std::function<bool(const char*, size_t)> sink_;
    CURLcode code_ = CURLE_OK;
    // The last time a reply line came or a data byte moved.
    Clock::time_point lastActivity_;
    curl_off_t bytesMoved_ = 0;
    bool stalled_ = false;
    bool cancelled_ = false;
};

bool Session::prepare(const QByteArray& encodedPath) {
    if (!curlReady() || !(curl_ = curl_easy_init())) {
        early_ =
            refusedBeforeSending(FtpFailure::NoHandle, QStringLiteral("libcurl could not be initialised"));
        return false;
    }
    const FtpEndpoint endpoint = parseFtpAddress(login_.address);
    if (!endpoint.valid()) {
        early_ = refusedBeforeSending(FtpFailure::Connect, endpoint.hostError);
        return false;
    }
    if (holdsLineBreakOrNul(login_.user) || holdsLineBreakOrNul(login_.password)) {
        early_ = refusedBeforeSending(FtpFailure::Connect,
                                      QStringLiteral("the user name or password holds a line break"));
        return false;
    }
    const QByteArray url =
        "ftp://" + endpoint.host.toUtf8() + ':' + QByteArray::number(endpoint.port) + '/' + encodedPath;
    // The credentials go through their own options, never into the URL, so that no error
    // text libcurl forms from the URL can show them.
    const QByteArray user = login_.user.toUtf8();
    const QByteArray password = login_.password.toUtf8();
    const long connectSeconds = long(options_.connectTimeout.count());
    const long stallSeconds = long(options_.stallTimeout.count());
    curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl_, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl_, CURLOPT_PROXY, ""); // direct, whatever ftp_proxy says
    curl_easy_setopt(curl_, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, stallSeconds);
    // libcurl's own stall check averages over several seconds and fires up to five seconds
    // late; onProgress watches for silence itself, and this only backs it up.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Session::onReply);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Session::onProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    return true;
}

void Session::setCommands(CURLoption which, const QStringList& commands) {
    curl_slist* list = nullptr;
    for (const QString& command : commands)
        list = curl_slist_append(list, command.toUtf8().constData());
    lists_.append(list);
    curl_easy_setopt(curl_, which, list);
}

void Session::readFrom(QFile* file) {
    input_ = file;
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &Session::onRead);
    curl_easy_setopt(curl_, CURLOPT_READDATA, this);
    curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, curl_off_t(file->size()));
}

void Session::writeTo(std::function<bool(const char*, size_t)> sink) {
    sink_ = std::move(sink);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Session::onWrite);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
}

size_t Session::onReply(char* data, size_t size, size_t count, void* self) {
    auto* session = static_cast<Session*>(self);
    const size_t length = size * count;
    const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
    session->lastActivity_ = Clock::now();
    if (!line.isEmpty()) {
        session->lastReply_ = line;
        if (isLoginReply(line))
            session->loggedIn_ = true;
        if (line.startsWith("150") || line.startsWith("125"))
            session->transferStarted_ = true;
    }
    return length;
}

size_t Session::onRead(char* buffer, size_t size, size_t count, void* self) {
    auto* session = static_cast<Session*>(self);
    const qint64 got = session->input_->read(buffer, qint64(size * count));
    if (got < 0) {
        session->localError_ = true;
        return CURL_READFUNC_ABORT;
    }
    return size_t(got);
}

size_t Session::onWrite(char* data, size_t size, size_t count, void* self) {
    auto* session = static_cast<Session*>(self);
    const size_t length = size * count;
    if (!session->sink_(data, length)) {
        session->localError_ = true;
        return 0;
    }
    return length;
}

// Called about once a second while nothing moves, more often while data flows.
int Session::onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* session = static_cast<Session*>(self);
    if (session->options_.cancelRequested && session->options_.cancelRequested()) {
        session->cancelled_ = true;
        return 1;
    }
    const curl_off_t moved = downloaded + uploaded;
    const Clock::time_point now = Clock::now();
    if (moved != session->bytesMoved_) {
        session->bytesMoved_ = moved;
        session->lastActivity_ = now;
    } else if (now - session->lastActivity_ >= session->options_.stallTimeout) {
        session->stalled_ = true;
        return 1;
    }
    return 0;
}

QString Session::masked(QString text) const {
    // A server may echo what it was sent; a password of two characters or fewer would
    // mask ordinary words, and is not worth hiding from its own error text.
    if (login_.password.size() > 2)
        text.replace(login_.password, kMaskedPassword);
    return text;
}

FtpResult Session::perform() {
    lastActivity_ = Clock::now();
    code_ = curl_easy_perform(curl_);
    FtpResult result;
    char* entryPath = nullptr;
    curl_easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &entryPath);
    result.connected = loggedIn_ || entryPath != nullptr;
    result.reply = masked(QString::fromUtf8(lastReply_));
    if (code_ == CURLE_OK)
        return result;
    result.error = masked(QString::fromUtf8(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code_)));
    // Data that stops moving once the transfer is under way is a dropped data connection,
    // a broken transfer; silence before the transfer began is a server that stopped
    // answering. Either way the watchdog ended it (the code says so to the caller).
    if (stalled_ && transferStarted_) {
        code_ = CURLE_OPERATION_TIMEDOUT;
        droppedData_ = true;
        result.error = QStringLiteral("the data connection moved nothing for %1 seconds")
                           .arg(options_.stallTimeout.count());
    } else if (stalled_) {
        code_ = CURLE_OPERATION_TIMEDOUT;
        result.error = QStringLiteral("the server sent no reply and moved no data for %1 seconds")
                           .arg(options_.stallTimeout.count());
    } else if (cancelled_) {
        result.error = QStringLiteral("cancelled");
    }
    if (localError_) {
        result.failure = FtpFailure::LocalFile;
    } else if (cancelled_) {
        result.failure = FtpFailure::Cancelled;
    } else if (!result.connected) {
        result.failure = FtpFailure::Connect;
    } else {
        switch (code_) {
        case CURLE_OPERATION_TIMEDOUT:
            result.failure = droppedData_ ? FtpFailure::Broken : FtpFailure::TimedOut;
            break;
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_UPLOAD_FAILED:
        case CURLE_QUOTE_ERROR:
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_REMOTE_DISK_FULL:
        case CURLE_REMOTE_FILE_EXISTS:
            result.failure = FtpFailure::Refused;
            break;
        case CURLE_READ_ERROR:
        case CURLE_WRITE_ERROR:
            result.failure = FtpFailure::LocalFile;
            break;
        default:
            result.failure = FtpFailure::Broken;
            break;
        }
    }
    return result;
}

FtpResult refusedPath(const QString& path) {
    if (holdsLineBreakOrNul(path))
        return refusedBeforeSending(FtpFailure::BadRequest,
                                    QStringLiteral("the remote path holds a line break or NUL"));
    return refusedBeforeSending(FtpFailure::BadRequest, QStringLiteral("the remote path names no file"));
}

} // namespace

FtpEndpoint parseFtpAddress(const QString& address) {
    FtpEndpoint endpoint;
    QString rest = address.trimmed();
    const qsizetype schemeEnd = rest.indexOf(QStringLiteral("://"));
    if (schemeEnd >= 0) {
        if (rest.left(schemeEnd).compare(QStringLiteral("ftp"), Qt::CaseInsensitive) != 0) {
            endpoint.hostError = QStringLiteral("the address does not begin with ftp://");
            return endpoint;
        }
        rest = rest.mid(schemeEnd + 3);
    }
    const QString authority = rest.section(QLatin1Char('/'), 0, 0);
    if (holdsLineBreakOrNul(authority)) {
        endpoint.hostError = QStringLiteral("the address holds a line break");
        return endpoint;
    }
    const QUrl url(QStringLiteral("ftp://") + authority, QUrl::StrictMode);
    const QString host = url.host(QUrl::FullyEncoded);
    if (!url.isValid() || host.isEmpty()) {
        endpoint.hostError = QStringLiteral("the address names no host");
        return endpoint;
    }
    endpoint.host = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    endpoint.port = url.port(21);
    return endpoint;
}

bool holdsLineBreakOrNul(const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return true;
    }
    return false;
}

FtpClient::FtpClient(FtpLogin login, FtpOptions options)
    : login_(std::move(login)), options_(std::move(options)) {}

QString FtpClient::temporaryNameFor(const QString& remoteName) {
    return remoteName + kTemporarySuffix;
}

FtpResult FtpClient::store(const QString& localPath, const QString& remotePath) const {
    QStringList folder = pathSegments(remotePath);
    if (holdsLineBreakOrNul(remotePath) || folder.isEmpty())
        return refusedPath(remotePath);
    const QString name = folder.takeLast();
    const QString temporary = temporaryNameFor(name);

    QFile input(localPath);
    if (!input.open(QIODevice::ReadOnly))
        return refusedBeforeSending(FtpFailure::LocalFile,
                                    localPath + QStringLiteral(": ") + input.errorString());

    Session session(login_, options_);
    if (!session.prepare(encodedUrlPath(folder + QStringList{temporary})))
        return session.early();
    session.readFrom(&input);
    // What an earlier upload on this login could not clean up goes first, in the login
    // folder; a failure there is ignored ("*").
    const QString login = loginKey(login_);
    const QStringList left = leftovers().pending(login);
    if (!left.isEmpty()) {
        QStringList deletes;
        for (const QString& path : left)
            deletes << QStringLiteral("*DELE ") + path;
        session.setCommands(CURLOPT_QUOTE, deletes);
    }
    // These run in the target's folder once the server has confirmed the whole file. The
    // target is deleted first (a failure there is ignored) because some servers refuse to
    // rename over an existing file.
    session.setCommands(CURLOPT_POSTQUOTE,
                        {QStringLiteral("*DELE ") + name, QStringLiteral("RNFR ") + temporary,
                         QStringLiteral("RNTO ") + name});
    const FtpResult result = session.perform();
    if (result.connected && !left.isEmpty())
        leftovers().done(login, left);
    if (result.ok() || !result.connected)
        return result;

    // No temporary file exists when the folder or the store itself was refused.
    const CURLcode code = session.code();
    if (code == CURLE_UPLOAD_FAILED || code == CURLE_REMOTE_ACCESS_DENIED)
        return result;
    const QString leftover = (folder + QStringList{temporary}).join(QLatin1Char('/'));
    if (code == CURLE_OPERATION_TIMEDOUT) {
        // The watchdog ended it: a server that stopped answering is unlikely to answer a
        // clean-up any sooner, and waiting for it would hold up the run. The next upload
        // deletes the file.
        leftovers().add(login, leftover);
        return result;
    }
    // Not cancellable: a cancelled upload still removes what it left behind.
    FtpClient cleaner(login_, FtpOptions{options_.connectTimeout, options_.stallTimeout, {}});
    if (!cleaner.remove(leftover).ok())
        leftovers().add(login, leftover);
    return result;
}

FtpResult FtpClient::retrieve(const QString& remotePath, const QString& localPath) const {
    const QStringList segments = pathSegments(remotePath);
    if (holdsLineBreakOrNul(remotePath) || segments.isEmpty())
        return refusedPath(remotePath);

    // Written beside the target and renamed over it only when complete; opened at the
    // first byte so that a file the server does not have leaves nothing behind.
    QSaveFile output(localPath);
    auto openOutput = [&output] { return output.isOpen() || output.open(QIODevice::WriteOnly); };

    Session session(login_, options_);
    if (!session.prepare(encodedUrlPath(segments)))
        return session.early();
    session.writeTo([&](const char* data, size_t length) {
        return openOutput() && output.write(data, qint64(length)) == qint64(length);
    });
    FtpResult result = session.perform();
    if (!result.ok()) {
        output.cancelWriting();
        return result;
    }
    if (!openOutput() || !output.commit()) {
        result.failure = FtpFailure::LocalFile;
        result.error = localPath + QStringLiteral(": ") + output.errorString();
    }
    return result;
}

FtpListing FtpClient::listNames(const QString& remoteFolder) const {
    FtpListing listing;
    if (holdsLineBreakOrNul(remoteFolder)) {
        static_cast<FtpResult&>(listing) = refusedPath(remoteFolder);
        return listing;
    }
    const QStringList segments = pathSegments(remoteFolder);
    QByteArray encoded = encodedUrlPath(segments);
    if (!encoded.isEmpty())
        encoded += '/'; // a trailing "/" makes libcurl list the folder instead of fetching a file

    QByteArray received;
    Session session(login_, options_);
    if (!session.prepare(encoded)) {
        static_cast<FtpResult&>(listing) = session.early();
        return listing;
    }
    curl_easy_setopt(session.handle(), CURLOPT_DIRLISTONLY, 1L);
    session.writeTo([&received](const char* data, size_t length) {
        received.append(data, qsizetype(length));
        return true;
    });
    static_cast<FtpResult&>(listing) = session.perform();
    if (!listing.ok())
        return listing;
    for (QByteArray line : received.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            listing.names.append(QString::fromUtf8(line));
    }
    return listing;
}

FtpResult FtpClient::remove(const QString& remotePath) const {
    const QStringList segments = pathSegments(remotePath);
    if (holdsLineBreakOrNul(remotePath) || segments.isEmpty())
        return refusedPath(remotePath);
    Session session(login_, options_);
    if (!session.prepare({}))
        return session.early();
    // Commands before the transfer run in the login folder; NOBODY leaves out the transfer.
    curl_easy_setopt(session.handle(), CURLOPT_NOBODY, 1L);
    session.setCommands(CURLOPT_QUOTE, {QStringLiteral("DELE ") + segments.join(QLatin1Char('/'))});
    return session.perform();
}

FtpResult FtpClient::rename(const QString& fromPath, const QString& toPath) const {
    const QStringList from = pathSegments(fromPath);
    const QStringList to = pathSegments(toPath);
    if (holdsLineBreakOrNul(fromPath) || from.isEmpty())
        return refusedPath(fromPath);
    if (holdsLineBreakOrNul(toPath) || to.isEmpty())
        return refusedPath(toPath);
    Session session(login_, options_);
    if (!session.prepare({}))
        return session.early();
    curl_easy_setopt(session.handle(), CURLOPT_NOBODY, 1L);
    session.setCommands(CURLOPT_QUOTE, {QStringLiteral("RNFR ") + from.join(QLatin1Char('/')),
                                        QStringLiteral("RNTO ") + to.join(QLatin1Char('/'))});
    return session.perform();
}

} // namespace mevo
