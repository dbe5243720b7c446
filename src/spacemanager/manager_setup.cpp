/*
 * Builds Orbisk's view of the hosted space from the settings. The FTP and web hosts get their
 * scheme prefixes, and the password becomes a callable that asks the keyring on every call and
 * falls back to the loaded value. The start page is MakerBase, else the web address, always ending
 * in exactly one "/".
 */
#include "spacemanager/manager_setup.h"

#include "core/hosted_space.h"
#include "core/secret_store.h"
#include "core/settings_store.h"

#include <QDir>
#include <QStandardPaths>

namespace mevo {

namespace {

QString withoutTrailingSlashes(QString address) {
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

QString orbiskFolder() {
    const QString home = qEnvironmentVariable("ORBISK_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orbisk");
}

ManagerSetup loadManagerSetup(const SettingsStore& settings, const QString& defaultsFile) {
    const HostedSpace hosted = loadHostedSpace(settings, defaultsFile);
    ManagerSetup setup;
    ManagerSpace& s = setup.space;
    s.ftpAddress = QStringLiteral("ftp://") + hosted.HostedFtpHost;
    s.ftpUser = hosted.HostedFtpUser;
    s.account = hosted.HostedAccount;
    s.webBase = withoutTrailingSlashes(QStringLiteral("http://") + hosted.HostedWebHost);
    s.password = [fallback = hosted.HostedFtpPassword] {
        SecretStore keyring;
        return keyring.lookup(settingKey(Setting::HostedFtpPassword)).value_or(fallback);
    };
    setup.startPage = withoutTrailingSlashes(settings.text(Setting::MakerBase, s.webBase)) + QLatin1Char('/');
    return setup;
}

} // namespace mevo
