// glib names a struct member "signals"; include it before Qt defines that word.
// The collection and item calls by D-Bus path tell a dismissed prompt from a failure,
// which the one-call password store does not.
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include "core/secret_store.h"

#include <QMetaObject>
#include <QPointer>

namespace mevo {

namespace {

// The schema's name; storeInKeyring writes it as the xdg:schema attribute by hand, so the items it
// creates are found by the lookups and clears that pass schema().
const char* const kSchemaName = "org.mevobatch.Password";

// Built once, on the first call. It lists the two string attributes that every lookup and clear
// filters on, and a null name ends the list.
const SecretSchema* schema() {
    static const SecretSchema s = {kSchemaName,
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// Takes the pointer by reference so it can free the error and null the caller's variable, which
// leaves the same GError* ready for the next call. A null error gives an empty text.
QString takeError(GError*& error) {
    QString text = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    error = nullptr;
    return text;
}

struct StoreResult {
    SecretOutcome outcome;
    QString error;
};

// An error of the keyring's calls: the service gone from the bus, the request cancelled,
// or a refusal.
StoreResult failure(GError*& error) {
    // Anything that is not a cancel, a lock or one of the listed bus errors stays Failed. A null
    // error also lands here and gets the fallback text below.
    SecretOutcome outcome = SecretOutcome::Failed;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        outcome = SecretOutcome::Cancelled;
    else if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        outcome = SecretOutcome::Locked;
    else if (error && error->domain == G_DBUS_ERROR &&
             (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
              error->code == G_DBUS_ERROR_NO_REPLY || error->code == G_DBUS_ERROR_DISCONNECTED ||
              error->code == G_DBUS_ERROR_NO_SERVER || error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
              error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
              error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED))
        outcome = SecretOutcome::NoService;
    QString text = takeError(error);
    if (text.isEmpty())
        text = QStringLiteral("the Secret Service refused the password");
    return {outcome, text};
}

// Both a null path and the root path "/" count as no object; the callers treat them as a missing
// keyring or a dismissed prompt.
bool isNoPath(const gchar* path) {
    return !path || g_str_equal(path, "/");
}

// Owns a property table for the create calls. Names are stored unowned, so they must be string
// literals. Each value's floating reference is sunk, so the table frees the value when the struct
// goes out of scope.
struct Properties {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr,
                                              reinterpret_cast<GDestroyNotify>(g_variant_unref));
    ~Properties() { g_hash_table_unref(table); }
    void add(const char* name, GVariant* value) {
        g_hash_table_insert(table, const_cast<char*>(name), g_variant_ref_sink(value));
    }
};

// Puts the password into the default keyring, one step at a time so that each prompt's
// end is known: a missing keyring is created (the service asks for its password), a locked
// one is unlocked (the service asks to unlock it). Blocks until the keyring has answered,
// however long its prompts stay open; cancel dismisses them.
StoreResult storeInKeyring(const QString& application, const QString& key, const QString& secret,
                           GCancellable* cancel) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancel, &error);
    // Failing to reach the service at all counts as NoService unless it was a cancel or a lock; an
    // unlisted D-Bus error here becomes NoService, not Failed.
    if (!service) {
        StoreResult r = failure(error);
        if (r.outcome == SecretOutcome::Failed)
            r.outcome = SecretOutcome::NoService;
        return r;
    }
    // The default alias names the keyring to write into; an error here ends the store before
    // anything is created.
    gchar* collection = secret_service_read_alias_dbus_path_sync(service, "default", cancel, &error);
    if (error) {
        g_free(collection);
        g_object_unref(service);
        return failure(error);
    }
    if (isNoPath(collection)) {
        g_free(collection);
        Properties keyring;
        keyring.add("org.freedesktop.Secret.Collection.Label", g_variant_new_string("Default keyring"));
        // Creating with the alias "default" makes the new keyring the default one. The service
        // prompts for its password, and this call waits until that prompt ends.
        collection = secret_service_create_collection_dbus_path_sync(
            service, keyring.table, "default", SECRET_COLLECTION_CREATE_NONE, cancel, &error);
        if (error) {
            g_free(collection);
            g_object_unref(service);
            return failure(error);
        }
        if (isNoPath(collection)) { // the prompt for the new keyring was dismissed
            g_free(collection);
            g_object_unref(service);
            return {SecretOutcome::Dismissed, QStringLiteral("the prompt for a new keyring was dismissed")};
        }
    }

    const QByteArray label = QStringLiteral("%1 %2").arg(application, key).toUtf8();
    const QByteArray app = application.toUtf8();
    const QByteArray k = key.toUtf8();
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "application", app.constData());
    g_variant_builder_add(&attributes, "{ss}", "key", k.constData());
    // The schema's name, as libsecret's own lookups expect it.
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", kSchemaName);
    Properties item;
    item.add("org.freedesktop.Secret.Item.Label", g_variant_new_string(label.constData()));
    item.add("org.freedesktop.Secret.Item.Attributes", g_variant_builder_end(&attributes));
    const QByteArray value = secret.toUtf8();
    // The value is passed as UTF-8 bytes with their length, so no terminator is stored. It is
    // released after the loop on every path out of it.
    SecretValue* secretValue = secret_value_new(value.constData(), value.size(), "text/plain");

    StoreResult result{SecretOutcome::Stored, {}};
    // At most two create attempts: a locked keyring is unlocked once and the create is retried. A
    // second lock error, or any other error, goes through failure().
    for (bool unlocked = false;;) {
        // REPLACE overwrites an item with the same attributes, so storing a key again changes its
        // password instead of adding a second item.
        gchar* path = secret_service_create_item_dbus_path_sync(service, collection, item.table, secretValue,
                                                                SECRET_ITEM_CREATE_REPLACE, cancel, &error);
        if (path) {
            g_free(path);
            break;
        }
        if (!unlocked && g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
            g_clear_error(&error);
            const gchar* paths[] = {collection, nullptr};
            // The count is how many of the given paths were unlocked, so 0 with no error means the
            // unlock prompt was dismissed.
            const gint count = secret_service_unlock_dbus_paths_sync(service, paths, cancel, nullptr, &error);
            if (error) {
                result = failure(error);
                break;
            }
            if (count <= 0) { // the unlock prompt was dismissed
                result = {SecretOutcome::Locked, QStringLiteral("the keyring stayed locked")};
                break;
            }
            unlocked = true;
            continue;
        }
        result = failure(error);
        break;
    }
    secret_value_unref(secretValue);
    g_free(collection);
    g_object_unref(service);
    return result;
}

std::optional<QString> lookUpInKeyring(const QString& application, const QString& key, GCancellable* cancel,
                                       QString* errorText) {
    const QByteArray app = application.toUtf8();
    const QByteArray k = key.toUtf8();
    GError* error = nullptr;
    // A missing item and an error both give a null result; only the error text tells them apart.
    gchar* found = secret_password_lookup_sync(schema(), cancel, &error, "application", app.constData(),
                                               "key", k.constData(), nullptr);
    // The error text is written whenever a pointer is given, so a successful lookup sets
    // lastError_ to empty.
    const QString text = takeError(error);
    if (errorText)
        *errorText = text;
    if (!found)
        return std::nullopt;
    const QString result = QString::fromUtf8(found);
    secret_password_free(found);
    return result;
}

} // namespace

// shutdown_ is the one cancellable that every asynchronous request shares, so cancelling it in the
// destructor reaches each request still queued or running.
SecretStore::SecretStore(QString application, QObject* parent)
    : QObject(parent), application_(std::move(application)), shutdown_(g_cancellable_new()) {
    // One request after the other: a prompt the user has not answered yet holds the next
    // request back, which the keyring would otherwise answer with a second prompt.
    worker_.setMaxThreadCount(1);
}

SecretStore::~SecretStore() {
    // Cancel first so that a worker blocked in a prompt returns, then wait, then drop this
    // object's reference; each task holds its own reference until its call returns.
    g_cancellable_cancel(shutdown_);
    worker_.waitForDone();
    g_object_unref(shutdown_);
}

void SecretStore::noteStored(const QString& key, const QString& secret, SecretOutcome outcome,
                             const QString& error) {
    // A refused password stays as the run's copy. A stored one drops the run's copy only if that
    // copy is still this secret: after storeAsync("k","a") then storeAsync("k","b"), when "a"
    // comes back Stored the copy "b" is kept.
    lastOutcome_ = outcome;
    lastError_ = error;
    if (outcome != SecretOutcome::Stored)
        runOnly_.insert(key, secret);
    else if (runOnly_.value(key) == secret)
        runOnly_.remove(key);
}

bool SecretStore::store(const QString& key, const QString& secret) {
    // Blocking and without a cancellable: a prompt holds this call until the user answers it.
    const StoreResult r = storeInKeyring(application_, key, secret, nullptr);
    noteStored(key, secret, r.outcome, r.error);
    return r.outcome == SecretOutcome::Stored;
}

std::optional<QString> SecretStore::lookup(const QString& key) {
    // The run's copy wins, so a password just handed to storeAsync or refused by the keyring is
    // found without asking the keyring; lastError_ is left untouched on that path.
    if (const auto it = runOnly_.constFind(key); it != runOnly_.constEnd())
        return *it;
    return lookUpInKeyring(application_, key, nullptr, &lastError_);
}

void SecretStore::clear(const QString& key) {
    // The run's copy is removed first, so the password is gone for this run even if the keyring
    // call fails; that failure shows only through lastError().
    runOnly_.remove(key);
    const QByteArray app = application_.toUtf8();
    const QByteArray k = key.toUtf8();
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "application", app.constData(), "key",
                               k.constData(), nullptr);
    lastError_ = takeError(error);
}

void SecretStore::storeAsync(const QString& key, const QString& secret, QObject* receiver,
                             std::function<void(SecretOutcome)> done) {
    // Set before the worker runs, so lookup() and lookupAsync() see the new password at once.
    runOnly_.insert(key, secret);
    ++pending_;
    // Each task takes its own reference to the shared cancellable and releases it on the worker
    // once the keyring call returns.
    GCancellable* cancel = G_CANCELLABLE(g_object_ref(shutdown_));
    worker_.start([this, application = application_, key, secret, cancel,
                   receiver = QPointer<QObject>(receiver), done = std::move(done)] {
        const StoreResult r = storeInKeyring(application, key, secret, cancel);
        g_object_unref(cancel);
        // Dropped with this object if it is gone before the answer is handled.
        QMetaObject::invokeMethod(
            this,
            [this, key, secret, r, receiver, done] {
                // Runs on this object's thread, so pending_, runOnly_ and the last outcome are
                // changed only there, never from the worker.
                --pending_;
                noteStored(key, secret, r.outcome, r.error);
                if (receiver && done)
                    done(r.outcome);
            },
            Qt::QueuedConnection);
    });
}

void SecretStore::lookupAsync(const QString& key, QObject* receiver,
                              std::function<void(std::optional<QString>)> done) {
    ++pending_;
    // A run's copy still answers through the event loop, so done never runs inside lookupAsync and
    // pending_ rises and falls just as it does for a keyring lookup.
    if (const auto it = runOnly_.constFind(key); it != runOnly_.constEnd()) {
        QMetaObject::invokeMethod(
            this,
            [this, value = *it, receiver = QPointer<QObject>(receiver), done = std::move(done)] {
                --pending_;
                if (receiver && done)
                    done(value);
            },
            Qt::QueuedConnection);
        return;
    }
    GCancellable* cancel = G_CANCELLABLE(g_object_ref(shutdown_));
    // Lookups share the single worker with stores, so a lookup waits behind any earlier store
    // still held at its prompt.
    worker_.start([this, application = application_, key, cancel, receiver = QPointer<QObject>(receiver),
                   done = std::move(done)] {
        QString error;
        const std::optional<QString> found = lookUpInKeyring(application, key, cancel, &error);
        g_object_unref(cancel);
        QMetaObject::invokeMethod(
            this,
            [this, found, error, receiver, done] {
                --pending_;
                // A lookup's answer sets only lastError_, not lastOutcome_.
                lastError_ = error;
                if (receiver && done)
                    done(found);
            },
            Qt::QueuedConnection);
    });
}

} // namespace mevo
