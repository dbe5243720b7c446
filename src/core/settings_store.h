#pragma once

#include "core/settings.h"

#include <QSettings>
#include <QString>
#include <cstdint>
#include <memory>

namespace mevo {

// The per-user settings of the program: an INI file, every value stored as text. The keys
// and their groups, kinds, defaults and ranges are the table of core/settings.h; the typed
// accessors below are how the program reads and writes them. Secrets are refused (they
// live in the keyring, see SecretStore).
class SettingsStore {
public:
    // $XDG_CONFIG_HOME/mevobatch/mevobatch.ini
    static QString defaultPath();

    explicit SettingsStore(const QString& filePath = defaultPath());

    // The stored text, or the table's default when the key is absent.
    QString text(Setting setting) const;
    // The stored text, or `absent` when the key is absent (for defaults worked out at run time).
    QString text(Setting setting, const QString& absent) const;
    // A number: the stored text (or the default's) rounded half to even; a text that is not
    // a number or lies outside the setting's range reads as 0.
    std::int64_t whole(Setting setting) const;
    bool flag(Setting setting) const { return whole(setting) != 0; }
    bool contains(Setting setting) const;

    // Each returns false when the value could not be stored (a secret, an unwritable file).
    bool setText(Setting setting, const QString& value);
    bool setWhole(Setting setting, std::int64_t value);
    bool setFlag(Setting setting, bool on);

    // The Options group by key name, as the original settings interface addressed it.
    QString ReadSetting(const QString& key, const QString& defaultValue) const;
    bool WriteSetting(const QString& key, const QString& value);

    QString filePath() const { return settings_->fileName(); }

    // Keys that hold secrets and are refused by every writer.
    static bool isSecretKey(const QString& key);

private:
    QString read(const QString& group, const QString& key, const QString& defaultValue) const;
    bool write(const QString& group, const QString& key, const QString& value);

    std::unique_ptr<QSettings> settings_;
};

} // namespace mevo
