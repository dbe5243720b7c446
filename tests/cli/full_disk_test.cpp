// A full disk never costs a file that was there, and never passes for success.

#include "batch/output_files.h"
#include "batch/picurl_page.h"
#include "cli_fixture.h"
#include "core/atomic_file.h"

#include <QCryptographicHash>
#include <cerrno>

namespace {

using namespace mevo;

class FullDiskTest : public CliTest {
protected:
    // Root of the small disk named by MEVO_SMALL_DISK; every file these tests write or check lives
    // directly under it.
    QString disk;

    // The disk is shared from test to test, so every entry left by the previous test, hidden ones
    // included, is removed; a leftover filler would leave no room for the older file each test
    // writes first.
    void SetUp() override {
        CliTest::SetUp();
        disk = qEnvironmentVariable("MEVO_SMALL_DISK");
        if (disk.isEmpty())
            GTEST_SKIP() << "no small disk: run under tests/support/with-small-disk.sh (needs unshare -rm)";
        // Empty the disk from the test before.
        for (const QString& name :
             QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QFileInfo(disk + QLatin1Char('/') + name).isDir()
                ? QDir(disk + QLatin1Char('/') + name).removeRecursively()
                : QFile::remove(disk + QLatin1Char('/') + name);
    }

    // Fills the disk up to the last byte with a file of its own.
    void fillDisk() {
        QFile filler(disk + QStringLiteral("/filler"));
        // Unbuffered append makes each write reach the file at once, so a short write shows up in
        // the loop's return value instead of at a later flush.
        ASSERT_TRUE(filler.open(QIODevice::Append | QIODevice::Unbuffered));
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) {
        }
        QByteArray byte(1, 'f');
        // After the first short 512-byte write, single bytes use up the remainder; with 700 bytes
        // free, one block fits, the next falls short, and bytes then take whatever space is left.
        while (filler.write(byte) == 1) {
        }
    }

    QStringList leftovers() const {
        // Hidden files count, so a temporary left behind by a failed atomic write shows up here;
        // only the filler is taken out.
        QStringList names = QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }
};

TEST_F(FullDiskTest, AnOldFileSurvivesAWriteThatDoesNotFit) {
    const QString path = disk + QStringLiteral("/R8P_0000.jpg");
    ASSERT_TRUE(writeFileAtomically(path, QByteArray(4096, 'o')).ok);
    // A 256 KiB rewrite the test expects not to fit: it must fail with ENOSPC and leave the 4096
    // old bytes and no second file.
    const WriteOutcome o = writeFileAtomically(path, QByteArray(256 * 1024, 'n'));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.errorNumber, ENOSPC);
    EXPECT_EQ(o.reason, QStringLiteral("磁盘空间不足"));
    EXPECT_EQ(readAll(path), QByteArray(4096, 'o'));
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("R8P_0000.jpg")});

    // With no byte free, writing the error log and building the page must both report failure and
    // create nothing.
    fillDisk();
    const QString log = writeErrorLog(disk, QStringLiteral("a line\r\n"));
    EXPECT_TRUE(log.endsWith(QStringLiteral("磁盘空间不足"))) << log.toStdString();
    EXPECT_FALSE(funCreateHtm(disk, {{QStringLiteral("http://h/a.jpg"), QStringLiteral("鞋")}}, true, true));
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("R8P_0000.jpg")});
}

// The run of the report: an older output in a folder on a disk too small for the new one.
TEST_F(FullDiskTest, ARunOnAFullDiskKeepsTheOldOutputsAndSaysWhy) {
    const QString photo = picture(QStringLiteral("photo.jpg"), mevotest::quadrantImage(800, 600));
    for (const char* format : {"jpg", "bmp"}) {
        SCOPED_TRACE(format);
        const QString old = disk + QStringLiteral("/R8P_0000.") + QLatin1String(format);
        ASSERT_TRUE(writeFileAtomically(old, QByteArray(3000, 'o')).ok);
        fillDisk();
        // The old file already has the name the run's first output would take, so a failed save
        // must leave that name's bytes alone.
        const CliResult r = cli({QStringLiteral("-W"), QStringLiteral("50"), QStringLiteral("-f"),
                                 QLatin1String(format), QStringLiteral("-o"), disk, photo});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(readAll(old), QByteArray(3000, 'o'));
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("在保存时发生错误:") + old + QStringLiteral(": 磁盘空间不足.")))
            << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("处理完毕"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("本次处理的错误记录未能写入。"))) << r.out.toStdString();
        EXPECT_FALSE(QFile::exists(disk + QStringLiteral("/ErrorLog.txt")));
        EXPECT_EQ(leftovers(), QStringList{QFileInfo(old).fileName()});
        // The loop runs inside one test and SetUp runs once, so the next format must start on a
        // disk with room again.
        QFile::remove(disk + QStringLiteral("/filler"));
        QFile::remove(old);
    }
}

} // namespace
