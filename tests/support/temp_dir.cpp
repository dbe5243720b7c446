/*
 * Helpers for test files: a QTemporaryDir whose folder disappears with the object, file writing
 * that creates parent folders first, and an environment guard that restores or unsets a variable
 * when it is destroyed.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mevotest {

// QTemporaryDir replaces the XXXXXX with a unique suffix, so tests running at the same time get
// separate folders.
TempDir::TempDir() : dir_(QDir::tempPath() + QStringLiteral("/mevotest-XXXXXX")) {}

QString TempDir::file(const QString& relative) const {
    return dir_.filePath(relative);
}

QString TempDir::write(const QString& relative, const QByteArray& bytes) const {
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open is not reported, and the path is returned anyway.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QString TempDir::mkdir(const QString& relative) const {
    const QString path = file(relative);
    QDir().mkpath(path);
    return path;
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        qputenv(name_.constData(), old_);
    else
        qunsetenv(name_.constData());
}

} // namespace mevotest
