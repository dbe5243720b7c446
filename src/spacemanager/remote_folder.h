#pragma once

#include "ftp/ftp_client.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace mevo {

// The user's folder on the hosted space as Orbisk sees it.
struct ManagerSpace {
    QString ftpAddress; // "ftp://" + HostedFtpHost
    QString ftpUser;
    QString account; // HostedAccount
    QString webBase; // the web root's address, "http://" + HostedWebHost, without a trailing "/"
    // Asked right before each connection, on the thread that connects (the keyring may
    // take a moment to answer).
    std::function<QString()> password;

    FtpLogin login() const;
    // "wwwroot/RegUser/<account>": the folder listed and deleted from.
    QString accountFolder() const;
    // The list entry of a listed name: webBase + "/RegUser/" + account + "/" + name.
    QString entryAddress(const QString& name) const;
    // The name a list entry stands for, when the entry is one of this folder's addresses and
    // the name may be sent in a command: not empty, not "." or "..", no "/", no CR, LF or
    // NUL. Anything else gives nothing.
    std::optional<QString> entryName(const QString& entry) const;
};

// The names of a listing as entries of the list: each taken up to its first NUL and, when the
// server reported a path, after its last "/"; "." and ".." and empty names are left out.
// Folders and files alike; the server's order is kept.
QStringList entryNamesOf(const QStringList& listed);

// A name that may stand in a command: not empty, not "." or "..", no "/", no CR, LF or NUL.
bool isSendableName(const QString& name);

struct FolderListing {
    FtpResult result;
    QStringList names; // entryNamesOf the server's listing; empty when the listing failed
};

// Lists the account folder (NLST). Blocks: call it off the window's thread.
FolderListing listAccountFolder(const ManagerSpace& space, const FtpOptions& options);

// Deletes one file of the account folder (DELE). Blocks like the listing. A name that may
// not be sent (isSendableName) is refused before connecting.
FtpResult deleteAccountFile(const ManagerSpace& space, const QString& name, const FtpOptions& options);

// The page that shows one entry: "<img src=\"" + address + "\"></img>" and CR LF, UTF-8. The
// address is percent-encoded where a URL cannot hold a character as it is (spaces, "%",
// "#", "?", quotes, angle brackets, control and non-ASCII characters) and the attribute is
// HTML-escaped, so nothing in a name can end the attribute or the element.
QByteArray pictureTempPage(const QString& entry);

} // namespace mevo
