#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace mevo {

// Holds the program's lock in the user's runtime folder while the program runs. A lock
// left behind by a process that died is taken over.
//
// Beside the lock the running program listens on a local socket that only its own user can
// connect to: a later start with files hands them over there instead of being refused. The
// files travel as data, absolute paths separated by NUL bytes; nothing in them is run.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name = QStringLiteral("mevobatch"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process now owns the lock; it then listens for later starts.
    // False while another instance holds it.
    bool acquire();
    // For a later start: hands the paths to the running instance and waits for its answer.
    // True when it took them.
    bool handOver(const QStringList& paths, int timeoutMs = 10000) const;

    QString lockPath() const { return path_; }
    QString socketPath() const { return socketPath_; }
    // Whether this instance listens for later starts (false when the socket could not be made).
    bool isListening() const;

signals:
    // The files a later start handed over, as that start named them (absolute paths).
    void pathsReceived(const QStringList& paths);

private:
    void listen();
    void accepted();
    void readRequest(QLocalSocket* socket);

    QString path_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// The program's arguments as absolute, cleaned paths, relative ones taken from the folder
// the program was started in.
QStringList startPaths(const QStringList& arguments, const QString& workingFolder);

inline const QString kAlreadyRunning = QStringLiteral("本软件已经启动！");

} // namespace mevo
