#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace mevo {

// The per-user settings of the program: an INI file, every value stored as text.
// ReadSetting/WriteSetting address the group [Options]; the hosted space's values live
// in [HostedSpace]. Passwords never go here (see SecretStore).
class SettingsStore {
public:
    // $XDG_CONFIG_HOME/mevobatch/mevobatch.ini
    static QString defaultPath();

    explicit SettingsStore(const QString& filePath = defaultPath());

    QString ReadSetting(const QString& key, const QString& defaultValue) const;
    // Returns false when the value could not be stored (a refused key, an unwritable file).
    bool WriteSetting(const QString& key, const QString& value);

    QString read(const QString& group, const QString& key, const QString& defaultValue) const;
    bool write(const QString& group, const QString& key, const QString& value);
    bool contains(const QString& group, const QString& key) const;

    QString filePath() const { return settings_->fileName(); }

    // Keys that hold secrets and are refused by WriteSetting.
    static bool isSecretKey(const QString& key);

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace mevo
