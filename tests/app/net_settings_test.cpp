/*
 * Drives the network settings window and the new-version check through the main window's menu
 * actions. The dialog goes through a replaceable showModal hook, so each test can fill fields and
 * press buttons before the window closes. The settings tests check how an own-server folder is
 * split into web root and upload folder, what reaches the settings file, and how OK, Cancel and
 * Esc behave. The version tests start a local FTP server holding a version file and an archive,
 * point the hosted-space settings at it and read the dialogs the fixture records.
 */
#include "app/frm_ftp.h"
#include "app/run_controller.h"
#include "shell/version_check.h"
#include "support/app_fixture.h"
#include "support/ftp_server.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using mevotest::AppFixture;

namespace {

// Opens the network settings window from the menu and lets the test drive it before it closes.
void withFtpWindow(AppFixture& f, const std::function<void(mevo::frmFtp&)>& drive) {
    // The hook runs the test's code on the dialog inside the menu action and returns the dialog's
    // result as the modal result, so trigger() below comes back after the test has pressed OK or
    // Cancel.
    f.window().runs->showModal = [&](QDialog& dialog) {
        drive(static_cast<mevo::frmFtp&>(dialog));
        return dialog.result();
    };
    f.window().mSetFtp->trigger();
}

// Each case gives a folder and what it must become. The part up to and including the last slash is
// the web root, the rest is the upload folder, and a trailing slash is dropped before storing:
// "wwwroot/pics/" gives "wwwroot/", "pics" and "wwwroot/pics".
TEST(NetworkSettings, OwnServerFolderSplits) {
    const struct {
        const char* folder;
        const char* webRoot;
        const char* uploadFolder;
        const char* stored;
    } cases[] = {
        {"wwwroot/pics/", "wwwroot/", "pics", "wwwroot/pics"},
        {"web/shop/pics", "web/shop/", "pics", "web/shop/pics"},
        {"pics", "", "pics", "pics"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        AppFixture f;
        withFtpWindow(f, [&](mevo::frmFtp& dlg) {
            // The hosted-space option is selected when the window opens, and the own-server fields
            // stay disabled until the other option is chosen.
            EXPECT_TRUE(dlg.optR8->isChecked());
            EXPECT_FALSE(dlg.Frame1->isEnabled());
            dlg.optUser->click();
            EXPECT_TRUE(dlg.Frame1->isEnabled());
            dlg.Text1->setText(QStringLiteral("ftp://shop.example/"));
            dlg.Text2->setText(QStringLiteral("seller"));
            dlg.Text3->setText(QStringLiteral("pw1234"));
            dlg.Text4->setText(QLatin1String(c.folder));
            dlg.Command1->click();
        });
        const auto& s = f.state;
        // The trailing slash of the server address is dropped, and the web address is the same
        // host with http in place of ftp.
        EXPECT_EQ(s.FtpName, QStringLiteral("ftp://shop.example")) << c.folder;
        EXPECT_EQ(s.HttpBase, QStringLiteral("http://shop.example")) << c.folder;
        EXPECT_EQ(s.WebRootDir, QLatin1String(c.webRoot)) << c.folder;
        EXPECT_EQ(s.UploadFolder, QLatin1String(c.uploadFolder)) << c.folder;
        EXPECT_EQ(s.FtpPSW, QStringLiteral("pw1234"));
        EXPECT_EQ(f.settings.ReadSetting(QStringLiteral("FtpDir"), QStringLiteral("?")),
                  QLatin1String(c.stored));
        EXPECT_EQ(f.settings.ReadSetting(QStringLiteral("FtpName"), {}),
                  QStringLiteral("ftp://shop.example"));
        // The password is never written to the settings file.
        QFile ini(f.settings.filePath());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_FALSE(ini.readAll().contains("pw1234"));
    }
}

TEST(NetworkSettings, EmptyFieldsAreRefusedAndTheWindowStays) {
    AppFixture f;
    withFtpWindow(f, [&](mevo::frmFtp& dlg) {
        dlg.optUser->click(); // nothing stored: the boxes come up empty
        EXPECT_TRUE(dlg.Text1->text().isEmpty());
        dlg.Text1->setText(QStringLiteral("ftp://h"));
        dlg.Command1->click();
        // Only the first box is filled, so OK shows the refusal message and the result stays 0:
        // the window is not accepted, and Cancel has to close it.
        EXPECT_EQ(f.dialogs.shown.last().text, QStringLiteral("前3个参数设置都不能为空，请检查！"));
        EXPECT_EQ(dlg.result(), 0);
        dlg.Command2->click();
    });
    EXPECT_EQ(f.state.FtpName, QStringLiteral("ftp://127.0.0.1:2121")); // unchanged
}

// With the hosted-space option left selected, OK replaces an own server set earlier with the
// hosted-space address, folder and password.
TEST(NetworkSettings, OkWithoutTouchingSwitchesBackToTheHostedSpace) {
    AppFixture f;
    f.state.FtpName = QStringLiteral("ftp://own.example");
    f.state.UploadFolder = QStringLiteral("pics");
    withFtpWindow(f, [](mevo::frmFtp& dlg) { dlg.Command1->click(); });
    EXPECT_EQ(f.state.FtpName, QStringLiteral("ftp://127.0.0.1:2121"));
    EXPECT_EQ(f.state.UploadFolder, QStringLiteral("RegUser/demo"));
    EXPECT_EQ(f.state.FtpPSW, QStringLiteral("mv2009"));
}

TEST(NetworkSettings, CancelUnticksUploadingAndEscDoesNothing) {
    AppFixture f;
    f.window().chkFtp->setChecked(true);
    withFtpWindow(f, [](mevo::frmFtp& dlg) {
        dlg.optUser->click();
        dlg.show();
        // Esc is sent to the shown window; it must stay visible, so only the Cancel button closes
        // it.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        dlg.Command2->click();
    });
    // Cancel also clears the main window's upload tick, and the server address keeps the fixture's
    // starting value.
    EXPECT_FALSE(f.window().chkFtp->isChecked());
    EXPECT_EQ(f.state.FtpName, QStringLiteral("ftp://127.0.0.1:2121"));
}

// The version check against a real hosted space.
struct VersionFixture : AppFixture {
    std::unique_ptr<mevotest::FtpServer> server;
    // Starts the server with the given version file, or with none for std::nullopt. It places the
    // archive where the check downloads it from and points the hosted-space settings at the
    // server. An ASSERT inside this helper only returns from the helper, not from the test.
    void serve(std::optional<QByteArray> versionFile, QByteArray archive = "new archive") {
        mevotest::FtpServerOptions o;
        o.versionFile = std::move(versionFile);
        o.web = false;
        server = std::make_unique<mevotest::FtpServer>(o);
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        QFile a(server->file(QStringLiteral("wwwroot/TBImg/setup.rar")));
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write(archive);
        hosted.HostedFtpHost = server->ftpAddress().mid(6);
        hosted.HostedFtpUser = server->user();
        hosted.HostedFtpPassword = server->password();
    }
    QString folderFile(const char* name) const {
        return programFolder() + QLatin1Char('/') + QLatin1String(name);
    }
};

TEST(VersionCheck, FirstLineIsComparedAsText) {
    const struct {
        QByteArray file;
        bool offered;
    } cases[] = {
        {"35\r\n", true}, {"34\r\n", false}, {"4", true}, {"310\r\n", false}, {"34\r\n99\r\n", false}};
    for (const auto& c : cases) {
        VersionFixture f;
        f.serve(c.file);
        // Yes is queued for the upgrade question; when no newer version is found, it is left
        // unused.
        f.dialogs.questionAnswers.enqueue(true);
        f.window().mHNewVer->trigger();
        ASSERT_FALSE(f.dialogs.shown.isEmpty()) << c.file.constData();
        // No ver.ini may be left in the program folder, whether an upgrade was offered or not.
        EXPECT_FALSE(QFile::exists(f.folderFile("ver.ini")));
        if (c.offered) {
            EXPECT_EQ(f.dialogs.shown[0].text, QStringLiteral("检测到新的版本,现在升级吗?"));
            EXPECT_EQ(f.dialogs.shown.last().text, QStringLiteral("升级文件已经下载到:") +
                                                       f.folderFile("Mevo.rar") +
                                                       QStringLiteral("。解压后覆盖相应文件即可。"));
            QFile rar(f.folderFile("Mevo.rar"));
            ASSERT_TRUE(rar.open(QIODevice::ReadOnly));
            EXPECT_EQ(rar.readAll(), QByteArray("new archive"));
        } else {
            ASSERT_EQ(f.dialogs.shown.size(), 1);
            EXPECT_EQ(f.dialogs.shown[0].text, QStringLiteral("您用的软件已经是最新版本。"));
        }
    }
}

TEST(VersionCheck, NoAnswerNoConnectionAndNoVersionFile) {
    {
        VersionFixture f; // the user says No: no archive, no version file
        f.serve(QByteArray("35"));
        f.window().mHNewVer->trigger();
        EXPECT_FALSE(QFile::exists(f.folderFile("Mevo.rar")));
        EXPECT_FALSE(QFile::exists(f.folderFile("ver.ini")));
    }
    {
        VersionFixture f; // the version file is missing on the server: nothing said
        f.serve(std::nullopt);
        f.window().mHNewVer->trigger();
        EXPECT_TRUE(f.dialogs.shown.isEmpty());
    }
    {
        VersionFixture f; // nobody listens
        // A free loopback port with no server on it, so the connection fails.
        f.hosted.HostedFtpHost = QStringLiteral("127.0.0.1:%1").arg(mevotest::unusedLoopbackPort());
        f.window().mHNewVer->trigger();
        ASSERT_EQ(f.dialogs.shown.size(), 1);
        EXPECT_EQ(f.dialogs.shown[0].text, QStringLiteral("网络连接错误！"));
        // The window is enabled again after the failed check.
        EXPECT_TRUE(f.window().isEnabled());
    }
}

TEST(VersionCheck, AnOldArchiveDoesNotPassForAFailedDownload) {
    VersionFixture f;
    f.serve(QByteArray("35"));
    // The server's archive is removed and an old Mevo.rar is left in the program folder, so a
    // failed download cannot pass for a success just because the file exists.
    QFile::remove(f.server->file(QStringLiteral("wwwroot/TBImg/setup.rar")));
    QFile old(f.folderFile("Mevo.rar"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    f.dialogs.questionAnswers.enqueue(true);
    f.window().mHNewVer->trigger();
    ASSERT_EQ(f.dialogs.shown.size(), 1); // only the question; no "downloaded" notice
}

} // namespace
