// glib names a struct member "signals"; include it before Qt defines that word.
#include <libsecret/secret.h>

#include "core/secret_store.h"

namespace mevo {

namespace {

const SecretSchema* schema() {
    static const SecretSchema s = {"org.mevobatch.Password",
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

QString takeError(GError*& error) {
    QString text = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    error = nullptr;
    return text;
}

} // namespace

SecretStore::SecretStore(QString application) : application_(std::move(application)) {}

bool SecretStore::store(const QString& key, const QString& secret) {
    const QByteArray app = application_.toUtf8();
    const QByteArray k = key.toUtf8();
    const QByteArray label = QStringLiteral("%1 %2").arg(application_, key).toUtf8();
    const QByteArray value = secret.toUtf8();
    GError* error = nullptr;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                   value.constData(), nullptr, &error, "application",
                                                   app.constData(), "key", k.constData(), nullptr);
    if (ok && !error) {
        runOnly_.remove(key);
        lastError_.clear();
        return true;
    }
    lastError_ = takeError(error);
    if (lastError_.isEmpty())
        lastError_ = QStringLiteral("the Secret Service refused the password");
    runOnly_.insert(key, secret);
    return false;
}

std::optional<QString> SecretStore::lookup(const QString& key) {
    if (const auto it = runOnly_.constFind(key); it != runOnly_.constEnd())
        return *it;
    const QByteArray app = application_.toUtf8();
    const QByteArray k = key.toUtf8();
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "application", app.constData(),
                                               "key", k.constData(), nullptr);
    lastError_ = takeError(error);
    if (!found)
        return std::nullopt;
    const QString result = QString::fromUtf8(found);
    secret_password_free(found);
    return result;
}

void SecretStore::clear(const QString& key) {
    runOnly_.remove(key);
    const QByteArray app = application_.toUtf8();
    const QByteArray k = key.toUtf8();
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "application", app.constData(), "key",
                               k.constData(), nullptr);
    lastError_ = takeError(error);
}

} // namespace mevo
