/*
 * SettingsStore wraps one QSettings object in INI format and keeps every value as text under
 * group/key paths. ReadSetting and WriteSetting fix the group to Options, and WriteSetting refuses
 * secret keys before anything is written. Each write creates the file's folder if needed, flushes
 * with sync at once and reports success from the QSettings status.
 */
#include "app/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mevo {

namespace {
const QString kOptionsGroup = QStringLiteral("Options");
}

QString SettingsStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/mevobatch/mevobatch.ini");
}

SettingsStore::SettingsStore(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

bool SettingsStore::isSecretKey(const QString& key) {
    // The match ignores case: FtpPSW, ftppsw or any key containing "password", such as
    // HostedFtpPassword, counts as secret.
    return key.compare(QStringLiteral("FtpPSW"), Qt::CaseInsensitive) == 0 ||
           key.contains(QStringLiteral("Password"), Qt::CaseInsensitive);
}

QString SettingsStore::ReadSetting(const QString& key, const QString& defaultValue) const {
    return read(kOptionsGroup, key, defaultValue);
}

bool SettingsStore::WriteSetting(const QString& key, const QString& value) {
    if (isSecretKey(key))
        return false;
    return write(kOptionsGroup, key, value);
}

QString SettingsStore::read(const QString& group, const QString& key, const QString& defaultValue) const {
    const QString full = group + QLatin1Char('/') + key;
    // The default is returned only when the key is absent; a stored empty string comes back empty.
    if (!settings_->contains(full))
        return defaultValue;
    return settings_->value(full).toString();
}

bool SettingsStore::write(const QString& group, const QString& key, const QString& value) {
    QDir().mkpath(QFileInfo(settings_->fileName()).absolutePath());
    settings_->setValue(group + QLatin1Char('/') + key, value);
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool SettingsStore::contains(const QString& group, const QString& key) const {
    return settings_->contains(group + QLatin1Char('/') + key);
}

} // namespace mevo
