#pragma once

#include "spacemanager/remote_folder.h"

#include <QString>

namespace mevo {

class SettingsStore;

// Orbisk's own writable folder, where Temp.htm is kept: $ORBISK_HOME when set, else
// $XDG_DATA_HOME/orbisk.
QString orbiskFolder();

struct ManagerSetup {
    ManagerSpace space;
    QString startPage; // what the browser shows before a picture is chosen
};

// The hosted space as mevobatch knows it: the [HostedSpace] settings of the same settings
// file, absent keys from the installed hosted-space.ini (defaultsFile; empty means the
// shipped one). The password is looked up in the keyring (application "mevobatch", the
// key of Setting::HostedFtpPassword) each time a connection is made, else the hosted
// space's value above (the installed hosted-space.ini) is used; it is never taken from the
// command line. The start page is the maker's site: the setting MakerBase, else the hosted
// space's web address, as mevobatch's links.
ManagerSetup loadManagerSetup(const SettingsStore& settings, const QString& defaultsFile = {});

} // namespace mevo
