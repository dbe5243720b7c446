#include "app/frm_ftp.h"
#include "app/run_controller.h"
#include "support/app_fixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/types.h>
#include <thread>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// The network settings window and the keyring, each case against a real gnome-keyring in a
// private D-Bus session (or none at all), as the wrapper that runs the test sets it up:
//   unlocked  with-keyring.sh: an unlocked keyring takes the password at once;
//   absent    with-keyring-prompt.sh absent: no keyring, the service asks for a new one's password;
//   locked    with-keyring-prompt.sh locked: a locked keyring, the service asks to unlock it;
//   none      no Secret Service on the bus.
// The prompts are gnome-keyring's own prompter on a private virtual display; nobody answers
// them. A user who closes one is played by ending the prompter: the keyring then ends the
// prompt as dismissed, as it does for the prompt's Cancel.

using mevotest::AppFixture;

namespace {

QString keyringCase() {
    const QString mode = qEnvironmentVariable("MEVO_KEYRING_MODE");
    if (!mode.isEmpty())
        return mode;
    return qEnvironmentVariable("MEVO_EXPECT_KEYRING") == QLatin1String("1") ? QStringLiteral("unlocked")
                                                                             : QString();
}

#define ONLY_WITH_KEYRING(name)                                                                              \
    if (keyringCase() != QLatin1String(name))                                                                \
    GTEST_SKIP() << "runs with the keyring case " name

const QString kPromptDismissed =
    QStringLiteral("【提示】新建密钥环的提示已被取消，密码只在本次运行中有效，未被保存。");
const QString kStayedLocked =
    QStringLiteral("【提示】密钥环已锁定且未被解锁，密码只在本次运行中有效，未被保存。");
const QString kNoService = QStringLiteral("【提示】没有可用的密钥环服务，密码只在本次运行中有效，未被保存。");

// The process of the keyring's prompter while it shows a prompt; 0 while there is none.
qint64 prompterPid() {
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                 QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                 QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                 QStringLiteral("org.gnome.keyring.SystemPrompter")});
    if (!gdbus.waitForFinished(10000) || gdbus.exitCode() != 0)
        return 0;
    static const QRegularExpression pid(QStringLiteral("uint32 (\\d+)"));
    const QRegularExpressionMatch m = pid.match(QString::fromUtf8(gdbus.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

bool promptShown() {
    return QTest::qWaitFor([] { return prompterPid() != 0; }, 30000);
}

// The user closes the keyring's prompt without answering it.
void dismissPrompt() {
    if (const qint64 pid = prompterPid())
        ::kill(pid_t(pid), SIGTERM);
}

// Runs a step of the window and returns how long it took. Should the step wait for the
// keyring, the prompt is dismissed after 15 seconds so that the test ends.
qint64 timed(const std::function<void()>& step) {
    std::atomic<bool> returned = false;
    std::thread watchdog([&returned] {
        for (int i = 0; i < 150 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!returned)
            dismissPrompt();
    });
    QElapsedTimer took;
    took.start();
    step();
    returned = true;
    watchdog.join();
    return took.elapsed();
}

// Counts how often a timer of the window's thread fires while the test waits.
int ticksWhileWaiting(int ms) {
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    QTest::qWait(ms);
    return ticks;
}

// Opens the network settings window from the menu and lets the test drive it before it closes.
void withFtpWindow(AppFixture& f, const std::function<void(mevo::frmFtp&)>& drive) {
    f.window().runs->showModal = [&](QDialog& dialog) {
        drive(static_cast<mevo::frmFtp&>(dialog));
        return dialog.result();
    };
    f.window().mSetFtp->trigger();
}

void fillOwnServer(mevo::frmFtp& dlg, const QString& password) {
    dlg.Text1->setText(QStringLiteral("ftp://shop.example"));
    dlg.Text2->setText(QStringLiteral("seller"));
    dlg.Text3->setText(password);
    dlg.Text4->setText(QStringLiteral("wwwroot/pics"));
}

void showWindow(AppFixture& f) {
    f.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window()));
    f.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
}

TEST(KeyringWindow, OkStoresInTheBackgroundAndTheOwnServerOptionReadsThePasswordBack) {
    ONLY_WITH_KEYRING("unlocked");
    {
        AppFixture f;
        const QString before = f.window().lInfo->text();
        withFtpWindow(f, [](mevo::frmFtp& dlg) {
            dlg.optUser->click();
            fillOwnServer(dlg, QStringLiteral("pä55 wörd"));
            dlg.Command1->click();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        });
        EXPECT_EQ(f.state.FtpPSW, QStringLiteral("pä55 wörd"));
        ASSERT_TRUE(QTest::qWaitFor([&f] { return f.secrets.pending() == 0; }, 30000));
        EXPECT_EQ(f.window().lInfo->text(), before); // stored: nothing to tell
    }
    // A later run reads it from the keyring when the own-server option is chosen.
    AppFixture later;
    withFtpWindow(later, [&later](mevo::frmFtp& dlg) {
        dlg.optUser->click();
        EXPECT_TRUE(QTest::qWaitFor([&dlg] { return !dlg.Text3->text().isEmpty(); }, 30000));
        EXPECT_EQ(dlg.Text3->text(), QStringLiteral("pä55 wörd"));
        // What the user types before the keyring answers is kept.
        dlg.optR8->click();
        dlg.optUser->click();
        QTest::keyClicks(dlg.Text3, QStringLiteral("typed"));
        ASSERT_TRUE(QTest::qWaitFor([&later] { return later.secrets.pending() == 0; }, 30000));
        EXPECT_EQ(dlg.Text3->text(), QStringLiteral("typed"));
        dlg.Command2->click();
    });
}

TEST(KeyringWindow, WithoutAServiceThePasswordServesThisRunAndTheStatusLineSaysSo) {
    ONLY_WITH_KEYRING("none");
    AppFixture f;
    withFtpWindow(f, [](mevo::frmFtp& dlg) {
        dlg.optUser->click();
        fillOwnServer(dlg, QStringLiteral("abc123"));
        dlg.Command1->click();
    });
    EXPECT_EQ(f.state.FtpPSW, QStringLiteral("abc123"));
    EXPECT_TRUE(QTest::qWaitFor([&f] { return f.window().lInfo->text() == kNoService; }, 30000))
        << f.window().lInfo->text().toStdString();
    withFtpWindow(f, [](mevo::frmFtp& dlg) {
        dlg.optUser->click();
        EXPECT_TRUE(QTest::qWaitFor([&dlg] { return dlg.Text3->text() == QLatin1String("abc123"); }, 30000));
        dlg.Command2->click();
    });
}

TEST(KeyringPrompt, AnUnansweredPromptForANewKeyringLeavesTheWindowWorkingAndItsDismissalIsTold) {
    ONLY_WITH_KEYRING("absent");
    AppFixture f;
    ASSERT_NO_FATAL_FAILURE(showWindow(f));
    const QString before = f.window().lInfo->text();
    qint64 okTook = 0;
    withFtpWindow(f, [&okTook](mevo::frmFtp& dlg) {
        dlg.optUser->click();
        fillOwnServer(dlg, QStringLiteral("s3cret!"));
        okTook = timed([&dlg] { dlg.Command1->click(); });
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    });
    EXPECT_LT(okTook, 5000) << "OK waited for the keyring";
    EXPECT_EQ(f.state.FtpPSW, QStringLiteral("s3cret!")); // in use at once
    EXPECT_EQ(f.state.FtpName, QStringLiteral("ftp://shop.example"));

    // The keyring shows its prompt for a new keyring, and nobody answers it. The window goes on.
    ASSERT_TRUE(promptShown());
    EXPECT_GT(ticksWhileWaiting(1000), 20);
    EXPECT_EQ(f.window().lInfo->text(), before); // nothing to tell yet
    QTest::keyClick(&f.window(), Qt::Key_F1);    // the version box: the window takes input
    ASSERT_FALSE(f.dialogs.shown.isEmpty());
    EXPECT_EQ(f.dialogs.shown.last().kind, QStringLiteral("information"));
    // The network window again: the password of this run is there, though the keyring still asks.
    withFtpWindow(f, [](mevo::frmFtp& dlg) {
        const qint64 took = timed([&dlg] { dlg.optUser->click(); });
        EXPECT_LT(took, 5000);
        EXPECT_TRUE(QTest::qWaitFor([&dlg] { return dlg.Text3->text() == QLatin1String("s3cret!"); }, 10000));
        dlg.Command2->click();
    });
    EXPECT_EQ(f.secrets.pending(), 1);

    // The user closes the prompt: the status line says so, not that there is no keyring.
    dismissPrompt();
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.secrets.pending() == 0; }, 30000));
    EXPECT_EQ(f.window().lInfo->text(), kPromptDismissed);
    EXPECT_EQ(f.secrets.lookup(QStringLiteral("FtpPSW")), QStringLiteral("s3cret!")); // kept for the run
}

TEST(KeyringPrompt, ALockedKeyringAsksToUnlockWhileTheWindowGoesOn) {
    ONLY_WITH_KEYRING("locked");
    AppFixture f;
    ASSERT_NO_FATAL_FAILURE(showWindow(f));
    const QString before = f.window().lInfo->text();
    withFtpWindow(f, [&f](mevo::frmFtp& dlg) {
        // Reading the stored password makes the keyring ask to unlock: the box waits, the window does not.
        const qint64 took = timed([&dlg] { dlg.optUser->click(); });
        EXPECT_LT(took, 5000) << "the own-server option waited for the keyring";
        EXPECT_TRUE(dlg.Frame1->isEnabled());
        ASSERT_TRUE(promptShown());
        EXPECT_GT(ticksWhileWaiting(1000), 20);
        EXPECT_TRUE(dlg.Text3->text().isEmpty());
        dismissPrompt(); // still locked: nothing to fill in
        ASSERT_TRUE(QTest::qWaitFor([&f] { return f.secrets.pending() == 0; }, 30000));
        EXPECT_TRUE(dlg.Text3->text().isEmpty());

        // Storing makes it ask again.
        fillOwnServer(dlg, QStringLiteral("new-secret"));
        EXPECT_LT(timed([&dlg] { dlg.Command1->click(); }), 5000) << "OK waited for the keyring";
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    });
    EXPECT_EQ(f.state.FtpPSW, QStringLiteral("new-secret"));
    ASSERT_TRUE(promptShown());
    EXPECT_GT(ticksWhileWaiting(500), 10);
    EXPECT_EQ(f.window().lInfo->text(), before);
    dismissPrompt();
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.secrets.pending() == 0; }, 30000));
    EXPECT_EQ(f.window().lInfo->text(), kStayedLocked);
}

} // namespace
