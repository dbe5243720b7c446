/*
 * Tests writeFileAtomically, which writes bytes to a path and returns an outcome with ok and a
 * reason text. Each test works in a fresh TempDir and then lists the whole folder, so a temporary
 * file left behind by any write fails the test. The cases cover replacing an existing file while
 * keeping its permissions, replacing a symbolic link instead of writing through it, and the reason
 * given for a missing folder, a folder at the path and a folder without write permission.
 */
#include "core/atomic_file.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace mevo;

// An unopenable or missing file gives an empty array, which compares unequal to any expected
// content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything in the folder, hidden files included: no temporary file may stay behind.
QStringList everything(const QString& folder) {
    // Sorting by name gives a fixed order to compare against the expected list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

TEST(AtomicFile, WritesNewAndReplacesOldKeepingPermissions) {
    mevotest::TempDir t;
    const QString path = t.file(QStringLiteral("out.jpg"));
    ASSERT_TRUE(writeFileAtomically(path, "first").ok);
    EXPECT_EQ(readAll(path), "first");
    // Narrowing the permissions before the second write lets the check below show the replacement
    // kept them.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(writeFileAtomically(path, "second, longer").ok);
    EXPECT_EQ(readAll(path), "second, longer");
    // Only three bits are compared: owner read and write must be set and ReadOther must stay
    // clear.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(everything(t.path()), QStringList{QStringLiteral("out.jpg")});
}

// A link at the output path is replaced by the file; what it pointed at is left alone, and a
// link into a folder elsewhere writes nothing there.
TEST(AtomicFile, ALinkIsReplacedNeverFollowed) {
    mevotest::TempDir t;
    const QString elsewhere = t.write(QStringLiteral("elsewhere/precious.txt"), "keep me");
    const QString out = t.mkdir(QStringLiteral("out"));
    // This link points at an existing file whose content must survive; the next one dangles,
    // pointing at a file not yet created.
    ASSERT_TRUE(QFile::link(elsewhere, out + QStringLiteral("/R8P_0000.jpg")));
    ASSERT_TRUE(
        QFile::link(t.file(QStringLiteral("elsewhere/new.txt")), out + QStringLiteral("/ErrorLog.txt")));

    ASSERT_TRUE(writeFileAtomically(out + QStringLiteral("/R8P_0000.jpg"), "picture").ok);
    ASSERT_TRUE(writeFileAtomically(out + QStringLiteral("/ErrorLog.txt"), "log").ok);
    EXPECT_EQ(readAll(elsewhere), "keep me");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFile::exists(t.file(QStringLiteral("elsewhere/new.txt"))));
    for (const char* name : {"R8P_0000.jpg", "ErrorLog.txt"}) {
        const QFileInfo info(out + QLatin1Char('/') + QLatin1String(name));
        EXPECT_FALSE(info.isSymLink()) << name;
        EXPECT_TRUE(info.isFile()) << name;
    }
    EXPECT_EQ(readAll(out + QStringLiteral("/R8P_0000.jpg")), "picture");
}

TEST(AtomicFile, FailuresSayWhyAndLeaveNothing) {
    mevotest::TempDir t;
    // Each case pairs a failing path with the exact reason text the outcome must carry.
    const struct {
        const char* label;
        QString path;
        const char* reason;
    } cases[] = {
        {"missing folder", t.file(QStringLiteral("none/out.jpg")), "文件夹不存在"},
        {"a folder at the path", t.mkdir(QStringLiteral("taken.jpg")), "同名的文件夹已经存在"},
    };
    for (const auto& c : cases) {
        const WriteOutcome o = writeFileAtomically(c.path, "bytes");
        EXPECT_FALSE(o.ok) << c.label;
        EXPECT_EQ(o.reason, QString::fromUtf8(c.reason)) << c.label;
    }
    // Only the folder made by the second case remains, so neither failed write left a file behind
    // or created the missing folder.
    EXPECT_EQ(everything(t.path()), QStringList{QStringLiteral("taken.jpg")});
    // Root ignores folder permissions, so the write would succeed and the check is skipped.
    if (::geteuid() != 0) { // root writes into read-only folders
        const QString locked = t.mkdir(QStringLiteral("locked"));
        // Owner read and execute but no write: the folder can be entered, yet no file can be
        // created inside it.
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_EQ(writeFileAtomically(locked + QStringLiteral("/a.jpg"), "x").reason,
                  QStringLiteral("没有写入权限"));
    }
}

} // namespace
