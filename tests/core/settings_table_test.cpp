/*
 * Tests the table of settings from allSettings together with SettingsStore, which reads and writes
 * an INI file at the path it is given. The checks cover how whole numbers and flags are read from
 * stored text, the JPEG quality range, the refusal of Secret entries by both setters, and how
 * texts land in named groups and survive opening the file again.
 */
#include "core/settings.h"
#include "core/settings_store.h"
#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

// Every number and switch of the table reads the way the window has always read its
// settings: an absent key gives the default, a stored text is rounded half to even and
// must lie within the range, anything else gives 0 (not the default).
TEST(SettingsTable, NumbersReadAsTheWindowReadsThem) {
    // Only Whole and Flag entries carry the numeric range these cases test; other kinds are
    // skipped.
    for (const SettingEntry& entry : allSettings()) {
        if (entry.kind != SettingKind::Whole && entry.kind != SettingKind::Flag)
            continue;
        SCOPED_TRACE(entry.key);
        // A fresh file for each entry keeps values stored by earlier entries out of the checks.
        mevotest::TempDir t;
        SettingsStore store(t.file(QStringLiteral("s.ini")));
        // Nothing is stored yet, so the result must equal the default text read as a number.
        EXPECT_EQ(store.whole(entry.id), QString::fromUtf8(entry.defaultText).toLongLong());
        const struct {
            QString stored;
            std::int64_t expected;
        } cases[] = {
            {QString::number(entry.maximum), entry.maximum},
            {QString::number(entry.minimum), entry.minimum},
            {QString::number(entry.maximum + 1), 0},
            {QString::number(entry.minimum - 1), 0},
            {QStringLiteral("abc"), 0},
            {QString(), 0},
            {QStringLiteral(" 2.5 "), entry.minimum <= 2 && entry.maximum >= 2 ? 2 : 0},
        };
        for (const auto& c : cases) {
            ASSERT_TRUE(store.setText(entry.id, c.stored));
            EXPECT_EQ(store.whole(entry.id), c.expected) << c.stored.toStdString();
        }
        // setWhole stores the number as plain decimal text, as the next check shows.
        ASSERT_TRUE(store.setWhole(entry.id, entry.maximum));
        EXPECT_EQ(store.text(entry.id), QString::number(entry.maximum));
    }
}

TEST(SettingsTable, TheQualityRangeIsWhatTheOptionsWindowStores) {
    const SettingEntry& q = settingEntry(Setting::iJPGQ);
    EXPECT_EQ(q.minimum, kMinJpegQuality);
    EXPECT_EQ(q.maximum, kMaxJpegQuality);
    EXPECT_EQ(kMinJpegQuality, 1);
    EXPECT_EQ(kMaxJpegQuality, 100);
}

TEST(SettingsTable, SecretsNeverReachTheFile) {
    mevotest::TempDir t;
    const QString path = t.file(QStringLiteral("s.ini"));
    SettingsStore store(path);
    for (const SettingEntry& entry : allSettings()) {
        if (entry.kind == SettingKind::Secret) {
            // Both the typed setter and the key-based WriteSetting must refuse a Secret entry.
            EXPECT_FALSE(store.setText(entry.id, QStringLiteral("secret1"))) << entry.key;
            EXPECT_FALSE(store.WriteSetting(QLatin1String(entry.key), QStringLiteral("secret1")))
                << entry.key;
        }
    }
    // An ordinary write makes the file exist, so the open below has content to search.
    store.setText(Setting::FtpUser, QStringLiteral("me"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("secret1"));
}

TEST(SettingsTable, TextsAndGroups) {
    mevotest::TempDir t;
    const QString path = t.file(QStringLiteral("s.ini"));
    {
        SettingsStore store(path);
        EXPECT_EQ(store.text(Setting::sText), QStringLiteral("Mevo图片批处理"));
        // For a key that is absent, the second argument comes back as the value.
        EXPECT_EQ(store.text(Setting::sODIR, QStringLiteral("/home/x")), QStringLiteral("/home/x"));
        EXPECT_FALSE(store.contains(Setting::sFont));
        ASSERT_TRUE(store.setText(Setting::sFont, QStringLiteral("宋体 Bold")));
        ASSERT_TRUE(store.setText(Setting::HostedAccount, QStringLiteral("shop")));
        ASSERT_TRUE(store.setFlag(Setting::bSaveErr, false));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString ini = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(ini.contains(QStringLiteral("[Options]")));
    // The hosted account lands in its own group, apart from the Options group.
    EXPECT_TRUE(ini.contains(QStringLiteral("[HostedSpace]\nHostedAccount=shop")));
    SettingsStore again(path);
    EXPECT_EQ(again.text(Setting::sFont), QStringLiteral("宋体 Bold"));
    EXPECT_FALSE(again.flag(Setting::bSaveErr));
}

} // namespace
