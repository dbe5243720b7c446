#pragma once

#include <QString>

namespace mevo {

class SettingsStore;

// Connection values of the hosted space. They are settings of the group [HostedSpace];
// a key the user's settings lack takes its value from the installed hosted-space.ini.
// Nothing of it is compiled into the program.
struct HostedSpace {
    QString HostedFtpHost; // host name, optionally with ":port"
    QString HostedWebHost; // the web server's host; the FTP host unless set
    QString HostedFtpUser;
    QString HostedFtpPassword; // six characters on the shipped space
    QString HostedAccount;
};

struct AppState;

// Makes the hosted space the upload target of the state (as every start does).
void useHostedSpace(AppState& state, const HostedSpace& hosted);

// Reads the hosted space's values: the user's settings first, then the installed defaults
// file (defaultsFile; empty means resourceFolder()/hosted-space.ini).
HostedSpace loadHostedSpace(const SettingsStore& settings, const QString& defaultsFile = {});

} // namespace mevo
