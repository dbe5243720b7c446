#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace mevo {

namespace {

// A request: this line, then every path in UTF-8 followed by a NUL byte, then one more NUL.
const QByteArray kRequestHeader = QByteArrayLiteral("mevobatch-open 1\n");
const QByteArray kAnswerTaken = QByteArrayLiteral("taken\n");
// More than any list of pictures needs; a request past it is dropped.
constexpr qsizetype kMaxRequestBytes = 64 * 1024 * 1024;
// A later start that connects and then says nothing is not waited for longer than this.
constexpr int kRequestTimeoutMs = 30000;
// How long a later start waits for the socket of an instance that has just taken the lock.
constexpr int kSocketDueMs = 2000;

QByteArray requestFor(const QStringList& paths) {
    QByteArray request = kRequestHeader;
    for (const QString& path : paths) {
        request += path.toUtf8();
        request += '\0';
    }
    request += '\0';
    return request;
}

// The paths of a whole request; nothing while it is incomplete.
std::optional<QStringList> parseRequest(const QByteArray& data) {
    qsizetype pos = kRequestHeader.size();
    QStringList paths;
    while (true) {
        const qsizetype nul = data.indexOf('\0', pos);
        if (nul < 0)
            return std::nullopt;
        if (nul == pos)
            return paths;
        paths.append(QString::fromUtf8(data.constData() + pos, nul - pos));
        pos = nul + 1;
    }
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    path_ = dir + QLatin1Char('/') + name + QStringLiteral(".lock");
    socketPath_ = dir + QLatin1Char('/') + name + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() {
    lock_ = std::make_unique<QLockFile>(path_);
    lock_->setStaleLockTime(0); // only a dead owner makes the lock stale, never its age
    if (!lock_->tryLock(0))
        return false;
    listen();
    return true;
}

bool SingleInstance::isListening() const {
    return server_ && server_->isListening();
}

void SingleInstance::listen() {
    // Holding the lock, this is the only instance: a socket file left there is a dead one's.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        // Later starts are refused as before; the program itself runs on.
        delete server_;
        server_ = nullptr;
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accepted);
}

void SingleInstance::accepted() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    // The request stays in the socket's buffer until it is whole.
    const QByteArray data = socket->peek(socket->bytesAvailable());
    const qsizetype known = std::min(data.size(), kRequestHeader.size());
    if (data.left(known) != kRequestHeader.left(known) || data.size() > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    const std::optional<QStringList> paths =
        data.size() >= kRequestHeader.size() ? parseRequest(data) : std::nullopt;
    if (!paths)
        return;
    socket->readAll();
    socket->write(kAnswerTaken);
    socket->disconnectFromServer();
    QStringList absolute;
    for (const QString& path : *paths) {
        if (QDir::isAbsolutePath(path))
            absolute.append(path);
    }
    emit pathsReceived(absolute);
}

bool SingleInstance::handOver(const QStringList& paths, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    // The running instance listens right after it has taken the lock: while its socket is
    // not there yet, try again for a moment.
    const QDeadlineTimer socketDue(std::min(timeoutMs, kSocketDueMs));
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (socketDue.hasExpired() || QFile::exists(socketPath_))
            return false;
        QThread::msleep(50);
    }
    socket.write(requestFor(paths));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(int(deadline.remainingTime())))
        answer += socket.readAll();
    return answer.startsWith(kAnswerTaken);
}

QStringList startPaths(const QStringList& arguments, const QString& workingFolder) {
    const QDir base(workingFolder);
    QStringList paths;
    for (const QString& argument : arguments) {
        if (!argument.isEmpty())
            paths.append(QDir::cleanPath(base.absoluteFilePath(argument)));
    }
    return paths;
}

} // namespace mevo
