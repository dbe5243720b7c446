#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace mevo {

// Passwords live in the desktop's Secret Service (libsecret), looked up by the
// attributes application = "mevobatch" and key = the setting's name. When no Secret
// Service answers, a password is kept in memory for this run only; saved() then says so.
class SecretStore {
public:
    explicit SecretStore(QString application = QStringLiteral("mevobatch"));

    // Stores the password. Returns true when the keyring holds it, false when it is kept
    // for this run only (lastError() tells why).
    bool store(const QString& key, const QString& secret);
    // The stored password: the run's own copy first, then the keyring.
    std::optional<QString> lookup(const QString& key);
    // Removes the password from the keyring and from the run.
    void clear(const QString& key);

    QString lastError() const { return lastError_; }

private:
    QString application_;
    QHash<QString, QString> runOnly_;
    QString lastError_;
};

} // namespace mevo
