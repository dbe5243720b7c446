#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace mevo {

// Holds the program's lock in the user's runtime folder while the program runs. A lock
// left behind by a process that died is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name = QStringLiteral("mevobatch"));
    // True when this process now owns the lock; false while another instance holds it.
    bool acquire();
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

inline const QString kAlreadyRunning = QStringLiteral("本软件已经启动！");

} // namespace mevo
