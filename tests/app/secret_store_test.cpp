#include "core/secret_store.h"

#include <QUuid>
#include <gtest/gtest.h>

// Runs against the Secret Service named by the session bus: a real gnome-keyring-daemon
// when started by with-keyring.sh, none at all when the bus address leads nowhere.

namespace {

bool keyringExpected() {
    return qEnvironmentVariable("MEVO_EXPECT_KEYRING") == QLatin1String("1");
}

TEST(SecretStore, RoundTripThroughTheKeyring) {
    if (!keyringExpected())
        GTEST_SKIP() << "no keyring in this run";
    const QString key = QStringLiteral("FtpPSW-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    mevo::SecretStore store;
    ASSERT_TRUE(store.store(key, QStringLiteral("pä55 wörd"))) << store.lastError().toStdString();

    // A second store (a later run of the program) finds it in the keyring.
    mevo::SecretStore later;
    EXPECT_EQ(later.lookup(key), QStringLiteral("pä55 wörd"));

    ASSERT_TRUE(store.store(key, QStringLiteral("new-one")));
    EXPECT_EQ(later.lookup(key), QStringLiteral("new-one"));

    later.clear(key);
    EXPECT_EQ(mevo::SecretStore().lookup(key), std::nullopt);
}

TEST(SecretStore, WithoutAServiceThePasswordIsKeptForTheRunOnly) {
    if (keyringExpected())
        GTEST_SKIP() << "a keyring answers in this run";
    mevo::SecretStore store;
    EXPECT_FALSE(store.store(QStringLiteral("FtpPSW"), QStringLiteral("abc123")));
    EXPECT_FALSE(store.lastError().isEmpty());
    EXPECT_EQ(store.lookup(QStringLiteral("FtpPSW")), QStringLiteral("abc123"));
    EXPECT_EQ(mevo::SecretStore().lookup(QStringLiteral("FtpPSW")), std::nullopt);
}

} // namespace
