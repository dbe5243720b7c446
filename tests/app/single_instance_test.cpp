#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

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

    std::unique_ptr<QProcess> start(const QString& dialogLog) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("MEVOBATCH_DIALOG_LOG"), dialogLog);
        p->setProcessEnvironment(e);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(MEVOBATCH_BIN), {});
        return p;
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

} // namespace
