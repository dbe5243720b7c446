/*
 * Loads the hosted FTP and web space account and copies it into the app state. loadHostedSpace
 * reads each key from the settings store under the HostedSpace group, falling back to an INI file
 * of defaults. useHostedSpace then builds the state's FTP and HTTP addresses and upload folder
 * from it.
 */
#include "app/hosted_space.h"

#include "app/app_state.h"
#include "app/program_folder.h"
#include "app/settings_store.h"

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
    // Uploads go under RegUser/ followed by the account, e.g. account abc gives RegUser/abc.
    s.UploadFolder = QStringLiteral("RegUser/") + h.HostedAccount;
}

// An empty defaultsFile means hosted-space.ini in the resource folder. A key the settings lack
// takes its value from that file, or an empty string if the file lacks it too.
HostedSpace loadHostedSpace(const SettingsStore& settings, const QString& defaultsFile) {
    const QString file =
        defaultsFile.isEmpty() ? resourceFolder() + QStringLiteral("/hosted-space.ini") : defaultsFile;
    const QSettings defaults(file, QSettings::IniFormat);
    const QString group = QStringLiteral("HostedSpace");
    auto value = [&](const char* key) {
        const QString k = QLatin1String(key);
        return settings.read(group, k, defaults.value(group + QLatin1Char('/') + k).toString());
    };
    HostedSpace h;
    h.HostedFtpHost = value("HostedFtpHost");
    h.HostedWebHost = value("HostedWebHost");
    if (h.HostedWebHost.isEmpty())
        h.HostedWebHost = h.HostedFtpHost;
    h.HostedFtpUser = value("HostedFtpUser");
    h.HostedFtpPassword = value("HostedFtpPassword");
    h.HostedAccount = value("HostedAccount");
    return h;
}

} // namespace mevo
