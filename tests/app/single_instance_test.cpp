#include "app/single_instance.h"
#include "picturelist/picture_list_controller.h"
#include "support/app_fixture.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Runs the real program twice: the second start shows the error box and ends while the
// first keeps running; after the first one dies its lock is taken over.
class TwoProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        const QString runtime = temp.mkdir(QStringLiteral("runtime"));
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), temp.mkdir(QStringLiteral("config")));
        env.insert(QStringLiteral("MEVOBATCH_HOME"), temp.file(QStringLiteral("home")));
        lockFile = runtime + QStringLiteral("/mevobatch.lock");
    }

    std::unique_ptr<QProcess> start(const QString& dialogLog, const QStringList& arguments = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("MEVOBATCH_DIALOG_LOG"), dialogLog);
        p->setProcessEnvironment(e);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setWorkingDirectory(temp.path()); // relative arguments are taken from here
        p->start(QStringLiteral(MEVOBATCH_BIN), arguments);
        return p;
    }

    // Waits for a process to end while this process goes on handling its own events.
    static bool finishes(QProcess& p, int ms = 60000) {
        return QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, ms);
    }

    // Real pictures in two folders and a few things that are not pictures.
    void makeFiles() {
        temp.mkdir(QStringLiteral("pics/sub"));
        temp.mkdir(QStringLiteral("loose"));
        for (const char* name :
             {"pics/a.jpg", "pics/B.PNG", "pics/sub/d.png", "loose/it's \"red\" $(id);.png"})
            ASSERT_TRUE(mevotest::savePicture(mevotest::solidImage(8, 6, Qt::darkCyan),
                                              temp.file(QLatin1String(name))));
        // A 1 x 1 GIF (Qt writes no GIF files).
        temp.write(
            QStringLiteral("loose/x.gif"),
            QByteArray::fromHex("4749463839610100010080000000ff00000000002c00000000010001000002024401003b"));
        temp.write(QStringLiteral("pics/c.jpeg"), "not listed: the extension rule");
        temp.write(QStringLiteral("pics/notes.txt"), "not a picture");
        temp.write(QStringLiteral("loose/y.txt"), "not a picture");
    }

    bool waitForLock() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            if (QFile::exists(lockFile))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    static QString read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    mevotest::TempDir temp;
    QProcessEnvironment env;
    QString lockFile;
};

TEST_F(TwoProcesses, SecondStartIsRefusedAndALeftLockIsTakenOver) {
    auto first = start(temp.file(QStringLiteral("first.log")));
    ASSERT_TRUE(first->waitForStarted());
    ASSERT_TRUE(waitForLock());

    const QString secondLog = temp.file(QStringLiteral("second.log"));
    auto second = start(secondLog);
    ASSERT_TRUE(second->waitForFinished(60000));
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_EQ(read(secondLog), QStringLiteral("error\tMevo图片批处理\t本软件已经启动！\n"));
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(read(temp.file(QStringLiteral("first.log"))).isEmpty());

    // The first instance dies without cleaning up: its lock is stale and the next start runs.
    first->kill();
    first->waitForFinished();
    ASSERT_TRUE(QFile::exists(lockFile));
    const QString thirdLog = temp.file(QStringLiteral("third.log"));
    auto third = start(thirdLog);
    ASSERT_TRUE(third->waitForStarted());
    EXPECT_FALSE(third->waitForFinished(3000)); // still running: it took the lock
    EXPECT_TRUE(read(thirdLog).isEmpty());
    third->kill();
    third->waitForFinished();
}

// The test is the running program: a real main window holding the lock and listening as
// main() makes it. Later starts are the real program.
TEST_F(TwoProcesses, ALaterStartWithFilesHandsThemToTheRunningWindowAndOneWithoutIsRefused) {
    ASSERT_NO_FATAL_FAILURE(makeFiles());
    const mevotest::ScopedEnv runtime("XDG_RUNTIME_DIR",
                                      env.value(QStringLiteral("XDG_RUNTIME_DIR")).toUtf8());
    mevotest::AppFixture app;
    mevo::SingleInstance running;
    ASSERT_TRUE(running.acquire());
    ASSERT_TRUE(running.isListening());
    EXPECT_EQ(running.socketPath(), QFileInfo(lockFile).absolutePath() + QStringLiteral("/mevobatch.socket"));
    // Only the user who runs the program may connect.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFileInfo(running.socketPath()).permissions() & others);

    mevo::frmMain& window = app.window();
    QObject::connect(&running, &mevo::SingleInstance::pathsReceived, &window,
                     &mevo::frmMain::takeLaterStartPaths);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The running window started with a picture of its own, as main() adds its arguments.
    window.openPaths(mevo::startPaths({QStringLiteral("pics/a.jpg")}, temp.path()));
    ASSERT_EQ(window.pictureList->count(), 1);
    QWidget other; // another program's window is in front
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    // Folders add their pictures, files pass the extension rule, nothing is listed twice,
    // and odd characters in a name are just characters.
    const QString oddName = temp.file(QStringLiteral("loose/it's \"red\" $(id);.png"));
    auto later =
        start(temp.file(QStringLiteral("later.log")),
              {QStringLiteral("pics"), QStringLiteral("loose/x.gif"),
               temp.file(QStringLiteral("loose/x.gif")), QStringLiteral("./loose/it's \"red\" $(id);.png"),
               QStringLiteral("loose/y.txt"), QStringLiteral("gone.png")});
    ASSERT_TRUE(finishes(*later));
    EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_TRUE(read(temp.file(QStringLiteral("later.log"))).isEmpty());
    const QStringList expected = {temp.file(QStringLiteral("pics/a.jpg")),
                                  temp.file(QStringLiteral("pics/B.PNG")),
                                  temp.file(QStringLiteral("loose/x.gif")), oddName};
    QStringList listed;
    for (int i = 0; i < window.pictureList->count(); ++i)
        listed << window.pictureList->path(i);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(window.pictureList->currentRow(), 3);
    EXPECT_EQ(window.lInfo->text(),
              QStringLiteral("【错误提示】找不到文件或文件夹:") + temp.file(QStringLiteral("gone.png")));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)); // raised in front of the other window

    // Files that are not pictures are named.
    window.openPaths({temp.file(QStringLiteral("loose/y.txt")), temp.file(QStringLiteral("pics/c.jpeg"))});
    EXPECT_EQ(window.lInfo->text(), QStringLiteral("【错误提示】不是JPG、GIF、PNG或BMP图片，没有添加:") +
                                        temp.file(QStringLiteral("loose/y.txt")) + QStringLiteral(" 等2个"));
    EXPECT_EQ(window.pictureList->count(), 4);

    // Without files a later start is refused as before, and the list stays as it is.
    const QString refusedLog = temp.file(QStringLiteral("refused.log"));
    auto refused = start(refusedLog);
    ASSERT_TRUE(finishes(*refused));
    EXPECT_EQ(refused->exitCode(), 1);
    EXPECT_EQ(read(refusedLog), QStringLiteral("error\tMevo图片批处理\t本软件已经启动！\n"));
    EXPECT_EQ(window.pictureList->count(), 4);
}

// Both sides real: the program started with a folder runs, and takes the files of a later start.
TEST_F(TwoProcesses, TheRealProgramStartedWithFilesTakesTheFilesOfALaterStart) {
    ASSERT_NO_FATAL_FAILURE(makeFiles());
    auto first = start(temp.file(QStringLiteral("first.log")), {QStringLiteral("pics")});
    ASSERT_TRUE(first->waitForStarted());
    ASSERT_TRUE(waitForLock());

    auto later = start(temp.file(QStringLiteral("later.log")), {QStringLiteral("loose/x.gif")});
    ASSERT_TRUE(later->waitForFinished(60000));
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_TRUE(read(temp.file(QStringLiteral("later.log"))).isEmpty());
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(read(temp.file(QStringLiteral("first.log"))).isEmpty());
    first->kill();
    first->waitForFinished();
}

// File managers offer the program for pictures ("Open with") and hand it the chosen files.
TEST(DesktopEntry, OffersTheProgramForPicturesAndTakesTheirPaths) {
    const QString path = QStringLiteral(MEVO_TEST_SUPPORT_DIR "/../../resources/mevobatch.desktop");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList exec, mime;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5).split(QLatin1Char(' '));
        else if (line.startsWith(QLatin1String("MimeType=")))
            mime = line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    EXPECT_EQ(exec, (QStringList{QStringLiteral("mevobatch"), QStringLiteral("%F")}));
    for (const char* type : {"image/jpeg", "image/png", "image/gif", "image/bmp"})
        EXPECT_TRUE(mime.contains(QLatin1String(type))) << type;
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (validate.waitForFinished(30000)) {
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
}

} // namespace
