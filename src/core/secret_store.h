#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <optional>

typedef struct _GCancellable GCancellable;

namespace mevo {

// How putting a password into the keyring ended.
enum class SecretOutcome {
    Stored,    // the keyring holds it
    NoService, // no Secret Service answers
    Dismissed, // there was no keyring, and the prompt for a new keyring's password was dismissed
    Locked,    // the keyring is locked and was not unlocked (its unlock prompt was dismissed)
    Failed,    // the service refused for another reason; lastError() says which
    Cancelled, // the store was shut down while the keyring was still being asked
};

// Passwords live in the desktop's Secret Service (libsecret), looked up by the
// attributes application = "mevobatch" and key = the setting's name. A password that the
// keyring does not take is kept in memory for this run only.
//
// The keyring may show a prompt (a password for a new keyring, unlocking a locked one) and
// wait for the user as long as the prompt stays open. The blocking calls are for programs
// without a window; a window uses the asynchronous ones, which ask the keyring on a worker
// thread, one request after the other, and answer on this object's thread.
class SecretStore : public QObject {
    Q_OBJECT
public:
    explicit SecretStore(QString application = QStringLiteral("mevobatch"), QObject* parent = nullptr);
    // Requests still waiting are cancelled (their prompts are dismissed) and waited for.
    ~SecretStore() override;

    // Stores the password. Returns true when the keyring holds it, false when it is kept
    // for this run only (lastOutcome() and lastError() tell why).
    bool store(const QString& key, const QString& secret);
    // The stored password: the run's own copy first, then the keyring.
    std::optional<QString> lookup(const QString& key);
    // Removes the password from the keyring and from the run.
    void clear(const QString& key);

    // Stores the password without blocking. It is this run's password at once (lookups
    // find it while the keyring is still being asked); done gets the outcome, unless
    // receiver is gone by then.
    void storeAsync(const QString& key, const QString& secret, QObject* receiver,
                    std::function<void(SecretOutcome)> done);
    // Looks the password up without blocking; done gets it (nothing when there is none or
    // the keyring stayed locked), unless receiver is gone by then.
    void lookupAsync(const QString& key, QObject* receiver, std::function<void(std::optional<QString>)> done);
    // Requests that have not been answered yet.
    int pending() const { return pending_; }

    QString lastError() const { return lastError_; }
    SecretOutcome lastOutcome() const { return lastOutcome_; }

private:
    void noteStored(const QString& key, const QString& secret, SecretOutcome outcome, const QString& error);

    QString application_;
    QHash<QString, QString> runOnly_;
    QString lastError_;
    SecretOutcome lastOutcome_ = SecretOutcome::Stored;
    QThreadPool worker_;
    GCancellable* shutdown_ = nullptr;
    int pending_ = 0;
};

} // namespace mevo
