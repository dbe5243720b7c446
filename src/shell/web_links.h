#pragma once

#include <QString>

namespace mevo {

class Launcher;

// The pages the main program opens from its menus and buttons.
enum class WebLink {
    TaoBao,      // "去淘宝网"
    PaiPai,      // "去拍拍网"
    YouA,        // "去有啊网"
    EQu,         // "去易趣网"
    UserGuide,   // "使用指南" (F2): a thread of the maker's forum
    MakerSite,   // "官方网站" (F3)
    Forum,       // "交流论坛" (F4)
    NetworkHelp, // the network settings window's "帮助"
    MoreBorders, // the border list's "下载更多边框..."
};

// Where the maker's pages live when the setting MakerBase does not say: the maker's web
// server is the one over the hosted space, so the hosted web host is the natural default.
QString defaultMakerBase(const QString& hostedWebHost);

// The fixed address of a link. The marketplaces are their own home pages; the maker's
// pages lie below makerBase (with or without a trailing "/").
QString webLinkAddress(WebLink link, const QString& makerBase);

// A menu entry's click: OpenWebPage with the link's address.
void OpenWebLink(Launcher& launcher, WebLink link, const QString& makerBase);

} // namespace mevo
