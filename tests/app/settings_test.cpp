/*
 * Checks how the main window's state is filled from the INI settings store at start. This covers
 * defaults for absent keys, stored text converted to numbers with 0 on bad or out-of-range text,
 * texts and folders read as stored, and passwords kept out of the file. It also checks that the
 * hosted upload space becomes the upload target at start, and how its defaults file combines with
 * user settings. Finally it checks that the program folder is created and seeded only once.
 */
#include "core/hosted_space.h"
#include "core/program_folder.h"
#include "support/app_fixture.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using mevotest::AppFixture;

namespace {

TEST(Settings, AbsentKeysGiveTheDefaults) {
    AppFixture f;
    auto& s = f.window().state();
    EXPECT_EQ(s.iJPGQ, 100);
    EXPECT_EQ(s.iSlideTime, 3);
    // Each of the five flags defaults to 1.
    for (int flag : {s.bAutoODir, s.bAutoURL, s.bShowURL, s.bShowURLPic, s.bSaveErr})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(s.TextMarkStyle.Text, QStringLiteral("Mevo图片批处理"));
    EXPECT_EQ(s.TextMarkStyle.Font, QStringLiteral("宋体"));
    EXPECT_EQ(s.TextMarkStyle.Size, 9);
    EXPECT_EQ(s.TextMarkStyle.Color, 0);
    EXPECT_EQ(s.BrowseDir, f.programFolder());
    // The default output folder is zp inside the program folder.
    EXPECT_EQ(s.OutputDir, f.programFolder() + QStringLiteral("/zp"));
    EXPECT_EQ(s.NamePrefix, QStringLiteral("R8P_"));
    EXPECT_EQ(s.ErrorLogText, QStringLiteral("在本次操作过程中产生下列错误,敬请检查相关图片:\r\n"));
    EXPECT_TRUE(s.BorderImagePath.isEmpty());
    EXPECT_TRUE(s.MarkImagePath.isEmpty());
}

TEST(Settings, StoredTextsConvertOrLeaveZero) {
    // Worked cases: "84.5" truncates to 84; "300" for quality and "99999" for size fall outside
    // their ranges and give 0, as do non-numbers and empty text.
    const struct {
        const char* key;
        const char* stored;
        int expected;
    } cases[] = {
        {"iJPGQ", "abc", 0}, {"iJPGQ", "300", 0},   {"iJPGQ", "85", 85},      {"iJPGQ", "84.5", 84},
        {"iSize", "12", 12}, {"iSize", "x", 0},     {"iSlideTime", "60", 60}, {"bSaveErr", "0", 0},
        {"bAutoURL", "", 0}, {"iSize", "99999", 0},
    };
    // A fresh fixture for each case, so one stored value cannot carry into the next.
    for (const auto& c : cases) {
        AppFixture f;
        f.settings.WriteSetting(QLatin1String(c.key), QLatin1String(c.stored));
        auto& s = f.window().state();
        const QString key = QLatin1String(c.key);
        // Picks the state field filled by the case's key; any other key falls through to bAutoURL.
        const int got = key == QLatin1String("iJPGQ")        ? s.iJPGQ
                        : key == QLatin1String("iSize")      ? s.TextMarkStyle.Size
                        : key == QLatin1String("iSlideTime") ? s.iSlideTime
                        : key == QLatin1String("bSaveErr")   ? s.bSaveErr
                                                             : s.bAutoURL;
        EXPECT_EQ(got, c.expected) << c.key << "=" << c.stored;
    }
}

TEST(Settings, StoredTextsAndFolderAreRead) {
    AppFixture f;
    f.settings.WriteSetting(QStringLiteral("sText"), QStringLiteral("我的店铺"));
    f.settings.WriteSetting(QStringLiteral("sFont"), QStringLiteral("Noto Sans CJK SC"));
    // sODIR fills BrowseDir, not OutputDir.
    f.settings.WriteSetting(QStringLiteral("sODIR"), QStringLiteral("/srv/photos"));
    auto& s = f.window().state();
    EXPECT_EQ(s.TextMarkStyle.Text, QStringLiteral("我的店铺"));
    EXPECT_EQ(s.TextMarkStyle.Font, QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(s.BrowseDir, QStringLiteral("/srv/photos"));
}

TEST(Settings, ValuesAreStoredAsTextInTheOptionsGroup) {
    AppFixture f;
    EXPECT_TRUE(f.settings.WriteSetting(QStringLiteral("iJPGQ"), QStringLiteral("77")));
    EXPECT_TRUE(f.settings.WriteSetting(QStringLiteral("sText"), QStringLiteral("水印")));
    // Reads the file directly, to see that values sit under the Options group as text.
    const QSettings raw(f.settings.filePath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("Options/iJPGQ")).toString(), QStringLiteral("77"));
    EXPECT_EQ(raw.value(QStringLiteral("Options/sText")).toString(), QStringLiteral("水印"));
    // An absent key returns the default passed in.
    EXPECT_EQ(f.settings.ReadSetting(QStringLiteral("absent"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
}

TEST(Settings, PasswordsNeverReachTheFile) {
    AppFixture f;
    // WriteSetting returns false for the password key and leaves the secret out of the file.
    EXPECT_FALSE(f.settings.WriteSetting(QStringLiteral("FtpPSW"), QStringLiteral("secret1")));
    QFile file(f.settings.filePath());
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    EXPECT_FALSE(bytes.contains("secret1"));
}

TEST(Settings, HostedSpaceIsTheUploadTargetAtStart) {
    AppFixture f;
    // An own server applied in an earlier run does not change the target at start.
    f.settings.WriteSetting(QStringLiteral("FtpName"), QStringLiteral("ftp://own.example"));
    auto& s = f.window().state();
    // Every upload field comes from the hosted space, whatever FtpName holds.
    EXPECT_EQ(s.FtpName, QStringLiteral("ftp://127.0.0.1:2121"));
    EXPECT_EQ(s.HttpBase, QStringLiteral("http://127.0.0.1:8021"));
    EXPECT_EQ(s.WebRootDir, QStringLiteral("wwwroot/"));
    EXPECT_EQ(s.FtpUser, QStringLiteral("mevo"));
    EXPECT_EQ(s.FtpPSW, QStringLiteral("mv2009"));
    EXPECT_EQ(s.UploadFolder, QStringLiteral("RegUser/demo"));
}

TEST(HostedSpace, DefaultsComeFromTheInstalledFileAndSettingsOverrideThem) {
    mevotest::TempDir t;
    const QString defaults = t.write(QStringLiteral("hosted-space.ini"),
                                     "[HostedSpace]\nHostedFtpHost=space.example\nHostedFtpUser=u1\n"
                                     "HostedFtpPassword=abc123\nHostedAccount=shop\n");
    mevo::SettingsStore settings(t.file(QStringLiteral("user.ini")));
    mevo::HostedSpace h = mevo::loadHostedSpace(settings, defaults);
    EXPECT_EQ(h.HostedFtpHost, QStringLiteral("space.example"));
    EXPECT_EQ(h.HostedWebHost, QStringLiteral("space.example")); // the FTP host unless set
    // Only the password's length is checked.
    EXPECT_EQ(h.HostedFtpPassword.size(), 6);
    EXPECT_EQ(h.HostedAccount, QStringLiteral("shop"));

    // A user setting replaces the file's account; keys with no user setting, such as the FTP user,
    // still come from the file.
    settings.setText(mevo::Setting::HostedAccount, QStringLiteral("mine"));
    h = mevo::loadHostedSpace(settings, defaults);
    EXPECT_EQ(h.HostedAccount, QStringLiteral("mine"));
    EXPECT_EQ(h.HostedFtpUser, QStringLiteral("u1"));
}

TEST(HostedSpace, TheShippedFileNamesTheLocalSpace) {
    mevotest::TempDir t;
    mevo::SettingsStore settings(t.file(QStringLiteral("user.ini")));
    // Without a path argument, the installed defaults file is read.
    const mevo::HostedSpace h = mevo::loadHostedSpace(settings);
    EXPECT_FALSE(h.HostedFtpHost.isEmpty());
    EXPECT_EQ(h.HostedFtpPassword.size(), 6);
    EXPECT_FALSE(h.HostedAccount.isEmpty());
}

TEST(ProgramFolder, IsCreatedAndSeededOnce) {
    mevotest::TempDir t;
    // For this scope, the program folder is placed inside the temp dir.
    mevotest::ScopedEnv home("MEVOBATCH_HOME", t.file(QStringLiteral("pf")).toUtf8());
    // The first call creates the four subfolders and copies sample pictures into bk and sy.
    ASSERT_TRUE(mevo::ensureProgramFolder());
    for (const char* sub : {"bk", "sy", "zp", "user"})
        EXPECT_TRUE(QDir(t.file(QStringLiteral("pf/") + QLatin1String(sub))).exists()) << sub;
    const QStringList borders = QDir(t.file(QStringLiteral("pf/bk"))).entryList({QStringLiteral("*.png")});
    ASSERT_FALSE(borders.isEmpty());
    EXPECT_FALSE(QDir(t.file(QStringLiteral("pf/sy"))).entryList({QStringLiteral("*.png")}).isEmpty());

    // A sample the user deleted is not brought back at the next start.
    QFile::remove(t.file(QStringLiteral("pf/bk/") + borders.first()));
    // A second call on an existing folder copies no samples again.
    ASSERT_TRUE(mevo::ensureProgramFolder());
    EXPECT_FALSE(QFile::exists(t.file(QStringLiteral("pf/bk/") + borders.first())));
}

} // namespace
