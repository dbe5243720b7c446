/*
 * Maps between the account's FTP folder and its web addresses, and runs the blocking FTP calls on
 * that folder. For sendable names, entryAddress and entryName undo each other, so a list entry
 * built from a listing turns back into the name that deleteAccountFile sends. listAccountFolder
 * cleans the server's names with entryNamesOf, and pictureTempPage wraps an entry address in an
 * img element.
 */
#include "spacemanager/remote_folder.h"

#include <QUrl>

namespace mevo {

namespace {

const QString kWebRoot = QStringLiteral("wwwroot");
const QString kUserFolder = QStringLiteral("RegUser/");

} // namespace

FtpLogin ManagerSpace::login() const {
    // With no password callable set, the login carries an empty password; otherwise the callable
    // runs here, on whichever thread makes the login.
    return FtpLogin{ftpAddress, ftpUser, password ? password() : QString()};
}

QString ManagerSpace::accountFolder() const {
    return kWebRoot + QLatin1Char('/') + kUserFolder + account;
}

QString ManagerSpace::entryAddress(const QString& name) const {
    return webBase + QLatin1Char('/') + kUserFolder + account + QLatin1Char('/') + name;
}

std::optional<QString> ManagerSpace::entryName(const QString& entry) const {
    const QString prefix = entryAddress(QString());
    if (!entry.startsWith(prefix))
        return std::nullopt;
    const QString name = entry.mid(prefix.size());
    if (!isSendableName(name))
        return std::nullopt;
    return name;
}

bool isSendableName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !holdsLineBreakOrNul(name);
}

QStringList entryNamesOf(const QStringList& listed) {
    QStringList names;
    for (QString name : listed) {
        // Only what precedes a NUL is kept, and a path such as "d/p.jpg" keeps "p.jpg". Without a
        // "/", lastIndexOf gives -1, so mid(0) keeps the whole name.
        const qsizetype nul = name.indexOf(QChar(0));
        if (nul >= 0)
            name.truncate(nul);
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        names.append(name);
    }
    return names;
}

FolderListing listAccountFolder(const ManagerSpace& space, const FtpOptions& options) {
    FolderListing listing;
    const FtpListing found = FtpClient(space.login(), options).listNames(space.accountFolder());
    listing.result = found;
    if (found.ok())
        listing.names = entryNamesOf(found.names);
    return listing;
}

FtpResult deleteAccountFile(const ManagerSpace& space, const QString& name, const FtpOptions& options) {
    if (!isSendableName(name)) {
        FtpResult refused;
        refused.failure = FtpFailure::BadRequest;
        refused.error = QStringLiteral("the name cannot be sent in an FTP command");
        return refused;
    }
    return FtpClient(space.login(), options).remove(space.accountFolder() + QLatin1Char('/') + name);
}

QByteArray pictureTempPage(const QString& entry) {
    // Kept as they are: the unreserved characters and those that give an address its shape
    // or may stand in a path ("&" is escaped for HTML below).
    static const QByteArray kKept = QByteArrayLiteral(":/@!$&'()*+,;=[]~");
    const QByteArray address = QUrl::toPercentEncoding(entry, kKept);
    const QString attribute = QString::fromLatin1(address).toHtmlEscaped();
    return QByteArrayLiteral("<img src=\"") + attribute.toUtf8() + QByteArrayLiteral("\"></img>\r\n");
}

} // namespace mevo
