/*
 * Tests the shell launch helpers against a recording launcher, checking which URLs it was asked to
 * open and which programs and arguments it was asked to start. OpenWebPage sends web addresses and
 * local paths to the URL opener. RunWindowsProgram turns the file manager and the editor into
 * opening their argument, and starts any other program with the argument. The companion-program
 * starters differ in what they report when a start fails. Web link addresses either stay fixed or
 * are built on a caller-given base.
 */
#include "../batch/qstring_print.h"

#include "shell/launchers.h"
#include "shell/web_links.h"
#include "support/recording_seams.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

TEST(OpenWebPage, WebAddressesAndLocalPagesGoToTheBrowser) {
    mevotest::RecordingLauncher launcher;
    OpenWebPage(launcher, QStringLiteral("https://www.taobao.com/"));
    OpenWebPage(launcher, QStringLiteral("/home/seller/图片 输出/PicURL.htm"));
    // Shell metacharacters and a space stay part of the file name, because the whole string
    // becomes one local-file URL.
    OpenWebPage(launcher, QStringLiteral("/tmp/a;rm -rf ~ #x.htm"));
    OpenWebPage(launcher, QString());
    // Four calls give only three opened entries, so the empty QString above is dropped rather than
    // opened.
    ASSERT_EQ(launcher.opened.size(), 3);
    EXPECT_EQ(launcher.opened[0], QUrl(QStringLiteral("https://www.taobao.com/")));
    EXPECT_EQ(launcher.opened[1].toLocalFile(), QStringLiteral("/home/seller/图片 输出/PicURL.htm"));
    EXPECT_EQ(launcher.opened[2].toLocalFile(), QStringLiteral("/tmp/a;rm -rf ~ #x.htm"))
        << "a path, not a command";
    // OpenWebPage never goes through the program-starting path, even for local .htm files.
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST(RunWindowsProgram, FileManagerAndEditorOpenTheirArgumentOthersStartWithIt) {
    mevotest::RecordingLauncher launcher;
    RunWindowsProgram(launcher, QStringLiteral("explorer.exe"), QStringLiteral("/out/zp"));
    // A backslash directory prefix before the editor's name still counts as the editor, so its
    // argument is opened as a local file.
    RunWindowsProgram(launcher, QStringLiteral("\\system32\\notepad.exe"),
                      QStringLiteral("/out/zp/ErrorLog.txt"));
    // The expected opened list holds only two entries and nothing is started, so this call with an
    // empty argument neither opens nor starts anything.
    RunWindowsProgram(launcher, QStringLiteral("EXPLORER.EXE"), QString());
    // The argument reaches the started program as one list element, with its space and semicolon
    // kept inside it.
    RunWindowsProgram(launcher, QStringLiteral("gimp"), QStringLiteral("/out/a b;c.jpg"));
    EXPECT_EQ(launcher.opened, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/out/zp")),
                                            QUrl::fromLocalFile(QStringLiteral("/out/zp/ErrorLog.txt"))}));
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(launcher.started[0].program, QStringLiteral("gimp"));
    EXPECT_EQ(launcher.started[0].arguments, QStringList{QStringLiteral("/out/a b;c.jpg")});
}

TEST(CompanionPrograms, SpaceManagerMissingIsAnErrorConverterMissingIsSilent) {
    mevotest::TempDir dir;
    mevotest::RecordingLauncher launcher;
    mevotest::RecordingDialogs dialogs;
    // Every start the launcher is asked for now reports failure.
    launcher.result = false; // nothing can be started

    // The folder holds no Orbisk yet, so the space manager shows one error dialog and never asks
    // the launcher to start anything.
    StartSpaceManager(launcher, dialogs, nullptr, dir.path());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("加载程序过程中发生错误！"));
    EXPECT_TRUE(launcher.started.isEmpty());

    // The converter is handed to the launcher whether or not the file exists, and its failed start
    // shows no dialog.
    StartFormatConverter(launcher, dir.path());
    EXPECT_EQ(dialogs.shown.size(), 1) << "a missing converter shows nothing";
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(launcher.started[0].program, dir.path() + QStringLiteral("/Vexmo"));
    EXPECT_TRUE(launcher.started[0].arguments.isEmpty());

    // Once Orbisk exists the start is attempted. The launcher still returns false, yet the dialog
    // count stays at one.
    dir.write(QStringLiteral("Orbisk"), "#!/bin/sh\n");
    StartSpaceManager(launcher, dialogs, nullptr, dir.path());
    EXPECT_EQ(dialogs.shown.size(), 1) << "a failure to start is not reported";
    ASSERT_EQ(launcher.started.size(), 2);
    EXPECT_EQ(launcher.started[1].program, dir.path() + QStringLiteral("/Orbisk"));
    EXPECT_TRUE(launcher.started[1].arguments.isEmpty());
}

TEST(WebLinks, MarketplacesAreFixedAndTheMakersPagesFollowTheBase) {
    const QString base = defaultMakerBase(QStringLiteral("127.0.0.1:8021"));
    EXPECT_EQ(base, QStringLiteral("http://127.0.0.1:8021"));
    // Marketplace links must be valid http or https addresses with a host of their own, never the
    // local base passed in.
    for (WebLink link : {WebLink::TaoBao, WebLink::PaiPai, WebLink::YouA, WebLink::EQu}) {
        const QUrl url(webLinkAddress(link, base));
        EXPECT_TRUE(url.isValid() && url.scheme().startsWith(QLatin1String("http")) && !url.host().isEmpty());
        EXPECT_NE(url.host(), QStringLiteral("127.0.0.1"));
    }
    // Maker pages are built on the given base. A base ending in a slash must not give a doubled
    // slash after the host.
    for (WebLink link : {WebLink::UserGuide, WebLink::MakerSite, WebLink::Forum, WebLink::NetworkHelp,
                         WebLink::MoreBorders}) {
        EXPECT_TRUE(webLinkAddress(link, QStringLiteral("https://mevo.example/"))
                        .startsWith(QStringLiteral("https://mevo.example/")));
        EXPECT_FALSE(webLinkAddress(link, QStringLiteral("https://mevo.example/"))
                         .contains(QStringLiteral("//mevo.example//")));
    }
    mevotest::RecordingLauncher launcher;
    // A base without a trailing slash is still joined to the forum path with exactly one slash.
    OpenWebLink(launcher, WebLink::Forum, QStringLiteral("https://mevo.example"));
    EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://mevo.example/bbs/"))});
}

} // namespace
