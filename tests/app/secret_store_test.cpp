#include "core/secret_store.h"

#include <QTest>
#include <QThread>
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
    EXPECT_EQ(store.lastOutcome(), mevo::SecretOutcome::NoService);
    EXPECT_FALSE(store.lastError().isEmpty());
    EXPECT_EQ(store.lookup(QStringLiteral("FtpPSW")), QStringLiteral("abc123"));
    EXPECT_EQ(mevo::SecretStore().lookup(QStringLiteral("FtpPSW")), std::nullopt);
}

// The asynchronous calls answer on the store's thread, in the order asked, and never to a
// receiver that is gone.
TEST(SecretStore, AsynchronousAnswersGoOnlyToLivingReceivers) {
    const QString key = QStringLiteral("FtpPSW-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    mevo::SecretStore store;
    QObject receiver;
    std::optional<mevo::SecretOutcome> stored;
    store.storeAsync(key, QStringLiteral("first"), &receiver, [&](mevo::SecretOutcome o) {
        EXPECT_EQ(QThread::currentThread(), store.thread());
        stored = o;
    });
    // In use for the run at once, while the keyring is still asked.
    EXPECT_EQ(store.lookup(key), QStringLiteral("first"));
    bool gotLate = false;
    {
        QObject gone;
        store.lookupAsync(key, &gone, [&](std::optional<QString>) { gotLate = true; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.pending() == 0; }, 30000));
    EXPECT_FALSE(gotLate);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, keyringExpected() ? mevo::SecretOutcome::Stored : mevo::SecretOutcome::NoService);

    // A later run asks the keyring, or finds nothing without one.
    mevo::SecretStore later;
    std::optional<std::optional<QString>> found;
    later.lookupAsync(key, &receiver, [&](std::optional<QString> p) { found = p; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 30000));
    EXPECT_EQ(*found, keyringExpected() ? std::optional<QString>(QStringLiteral("first")) : std::nullopt);
    if (keyringExpected())
        later.clear(key);
}

} // namespace
