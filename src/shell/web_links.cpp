/*
 * Maps each WebLink to a fixed address and opens it through OpenWebPage. Marketplace links are
 * absolute home pages. The maker's pages are built on makerBase after its trailing slashes are
 * removed, so a base with or without a final "/" gives the same address.
 */
#include "shell/web_links.h"

#include "shell/launchers.h"

namespace mevo {

QString defaultMakerBase(const QString& hostedWebHost) {
    // Always the http scheme, with the host used as given.
    return QStringLiteral("http://") + hostedWebHost;
}

QString webLinkAddress(WebLink link, const QString& makerBase) {
    QString base = makerBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    switch (link) {
    case WebLink::TaoBao:
        return QStringLiteral("https://www.taobao.com/");
    case WebLink::PaiPai:
        return QStringLiteral("http://www.paipai.com/");
    case WebLink::YouA:
        return QStringLiteral("http://youa.baidu.com/");
    case WebLink::EQu:
        return QStringLiteral("http://www.eachnet.com/");
    case WebLink::UserGuide:
        return base + QStringLiteral("/bbs/guide.htm");
    case WebLink::MakerSite:
        return base + QStringLiteral("/");
    case WebLink::Forum:
        return base + QStringLiteral("/bbs/");
    case WebLink::NetworkHelp:
        return base + QStringLiteral("/bbs/network-settings.htm");
    case WebLink::MoreBorders:
        return base + QStringLiteral("/bbs/borders.htm");
    }
    // Reached only for a value outside the enum; the empty address makes OpenWebPage do nothing.
    return {};
}

void OpenWebLink(Launcher& launcher, WebLink link, const QString& makerBase) {
    OpenWebPage(launcher, webLinkAddress(link, makerBase));
}

} // namespace mevo
