/*
 * Reads and writes the program's settings in a QSettings INI file. Each typed accessor turns a
 * Setting into its group and key through the settings table, and a read returns the caller's
 * fallback when the key is absent. Writes create the file's folder, sync at once and report the
 * file's status. Keys matched by isSecretKey are refused by both write paths, and Secret-kind
 * settings always read as the fallback.
 */
#include "core/settings_store.h"

#include "core/rounding.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mevo {

QString SettingsStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/mevobatch/mevobatch.ini");
}

SettingsStore::SettingsStore(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

// Matches FtpPSW in any case and any key containing "Password", so HostedFtpPassword is refused by
// the writers although its kind is Text.
bool SettingsStore::isSecretKey(const QString& key) {
    return key.compare(settingKey(Setting::FtpPSW), Qt::CaseInsensitive) == 0 ||
           key.contains(QStringLiteral("Password"), Qt::CaseInsensitive);
}

QString SettingsStore::text(Setting setting) const {
    return text(setting, settingDefault(setting));
}

QString SettingsStore::text(Setting setting, const QString& absent) const {
    if (settingEntry(setting).kind == SettingKind::Secret)
        return absent;
    return read(settingGroup(setting), settingKey(setting), absent);
}

// For example, "12.5" reads as 12 and "abc" reads as 0; an absent key parses the table's default
// text.
std::int64_t SettingsStore::whole(Setting setting) const {
    const SettingEntry& entry = settingEntry(setting);
    return textToWhole(text(setting), entry.minimum, entry.maximum).value_or(0);
}

bool SettingsStore::contains(Setting setting) const {
    return settings_->contains(settingGroup(setting) + QLatin1Char('/') + settingKey(setting));
}

bool SettingsStore::setText(Setting setting, const QString& value) {
    if (settingEntry(setting).kind == SettingKind::Secret)
        return false;
    return write(settingGroup(setting), settingKey(setting), value);
}

bool SettingsStore::setWhole(Setting setting, std::int64_t value) {
    return setText(setting, QString::number(value));
}

bool SettingsStore::setFlag(Setting setting, bool on) {
    return setText(setting, on ? QStringLiteral("1") : QStringLiteral("0"));
}

// The Options group is taken from sODIR's entry.
QString SettingsStore::ReadSetting(const QString& key, const QString& defaultValue) const {
    return read(settingGroup(Setting::sODIR), key, defaultValue);
}

bool SettingsStore::WriteSetting(const QString& key, const QString& value) {
    if (isSecretKey(key))
        return false;
    return write(settingGroup(Setting::sODIR), key, value);
}

QString SettingsStore::read(const QString& group, const QString& key, const QString& defaultValue) const {
    const QString full = group + QLatin1Char('/') + key;
    if (!settings_->contains(full))
        return defaultValue;
    return settings_->value(full).toString();
}

bool SettingsStore::write(const QString& group, const QString& key, const QString& value) {
    if (isSecretKey(key))
        return false;
    // The folder is made before setValue so that sync() can create the file in a fresh config
    // location.
    QDir().mkpath(QFileInfo(settings_->fileName()).absolutePath());
    settings_->setValue(group + QLatin1Char('/') + key, value);
    // Syncing at once makes status() reflect this write, not a later one.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

} // namespace mevo
