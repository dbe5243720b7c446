#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace mevotest {

// A temporary folder that lives as long as the object, with helpers to make files in it.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const;
    // Writes the bytes to a file below the folder, creating folders on the way; returns its path.
    QString write(const QString& relative, const QByteArray& bytes) const;
    QString mkdir(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

// Sets an environment variable for the lifetime of the object and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray name_;
    QByteArray old_;
    bool had_;
};

} // namespace mevotest
