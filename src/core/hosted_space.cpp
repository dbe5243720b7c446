/*
 * Turns the hosted space's connection values into the upload target of an AppState.
 * loadHostedSpace reads each value from the user's settings, falling back to the same group and
 * key in an INI defaults file; useHostedSpace then copies the values into the state with fixed
 * scheme prefixes and folders.
 */
#include "core/hosted_space.h"

#include "core/app_state.h"
#include "core/program_folder.h"
#include "core/settings_store.h"

#include <QSettings>

namespace mevo {

void useHostedSpace(AppState& s, const HostedSpace& h) {
    s.HostedAccount = h.HostedAccount;
    s.FtpName = QStringLiteral("ftp://") + h.HostedFtpHost;
    // The web server's host is the FTP host unless the settings name another one.
    s.HttpBase = QStringLiteral("http://") + h.HostedWebHost;
    s.WebRootDir = QStringLiteral("wwwroot/");
    s.FtpUser = h.HostedFtpUser;
    s.FtpPSW = h.HostedFtpPassword;
    // The account names the folder: account "abc" gives "RegUser/abc".
    s.UploadFolder = QStringLiteral("RegUser/") + h.HostedAccount;
}

HostedSpace loadHostedSpace(const SettingsStore& settings, const QString& defaultsFile) {
    const QString file =
        defaultsFile.isEmpty() ? resourceFolder() + QStringLiteral("/hosted-space.ini") : defaultsFile;
    const QSettings defaults(file, QSettings::IniFormat);
    // Each key asks the settings store first and passes the INI value under "group/key" as the
    // fallback; that value is empty when the file lacks the key.
    auto value = [&](Setting key) {
        return settings.text(
            key, defaults.value(settingGroup(key) + QLatin1Char('/') + settingKey(key)).toString());
    };
    HostedSpace h;
    h.HostedFtpHost = value(Setting::HostedFtpHost);
    h.HostedWebHost = value(Setting::HostedWebHost);
    if (h.HostedWebHost.isEmpty())
        h.HostedWebHost = h.HostedFtpHost;
    h.HostedFtpUser = value(Setting::HostedFtpUser);
    h.HostedFtpPassword = value(Setting::HostedFtpPassword);
    h.HostedAccount = value(Setting::HostedAccount);
    return h;
}

} // namespace mevo
