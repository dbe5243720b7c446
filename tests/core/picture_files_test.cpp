/*
 * Tests picturesInFolderTree and picturesInFolder on a built tree holding pictures, a text file,
 * hidden entries, an empty folder, deep nesting and two symbolic links, one of them leading back
 * to the root. Each FolderPicture pairs a picture's full path with its folder relative to the
 * root, and the whole list is compared in order. The optional second argument collects the folders
 * the walk opened, which shows what was skipped.
 */
#include "core/picture_files.h"
#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

namespace mevo {
// gtest finds PrintTo by argument-dependent lookup, so it must sit in namespace mevo beside
// FolderPicture to print readable mismatches.
inline void PrintTo(const FolderPicture& p, std::ostream* out) {
    *out << p.relativeFolder.toStdString() << " | " << p.path.toStdString();
}
} // namespace mevo

namespace {

using mevo::FolderPicture;

// Subfolders in name order, each whole before the next, after the folder's own pictures; a
// folder reached again through a link is read once.
TEST(PictureFiles, ATreeGivesEachPictureWithItsFolder) {
    mevotest::TempDir t;
    const QString root = t.mkdir(QStringLiteral("photos"));
    for (const char* name :
         {"b.jpg", "A.png", "notes.txt", ".hidden.jpg", "鞋/红色/02.jpg", "鞋/红色/01.jpg", "鞋/黑色/01.jpg",
          "鞋/cover.gif", "a-first/x.bmp", "empty/", ".cache/c.jpg", "Z/deep/deeper/z.jpg"}) {
        const QString rel = QString::fromUtf8(name);
        // A trailing slash marks an entry to create as an empty folder instead of a file.
        if (rel.endsWith(QLatin1Char('/')))
            t.mkdir(QStringLiteral("photos/") + rel);
        else
            t.write(QStringLiteral("photos/") + rel, "x");
    }
    // The loop link points back at the root, so a walk that reopened folders already seen would
    // never end.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/鞋/红色/loop")));
    // The alias link reaches 鞋/黑色 a second way.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/鞋/黑色"), root + QStringLiteral("/alias")));

    QStringList read;
    const QList<FolderPicture> found = mevo::picturesInFolderTree(root, &read);
    const auto at = [&](const char* rel, const char* folder) {
        return FolderPicture{root + QLatin1Char('/') + QString::fromUtf8(rel), QString::fromUtf8(folder)};
    };
    // The order is case-insensitive, as A.png before b.jpg and a-first before alias before Z show;
    // the text file, the hidden entries and the empty folder give nothing, and 黑色 appears only as
    // alias because that name sorts before 鞋.
    const QList<FolderPicture> expected = {
        at("A.png", ""),
        at("b.jpg", ""),
        at("a-first/x.bmp", "a-first"),
        at("alias/01.jpg", "alias"),
        at("Z/deep/deeper/z.jpg", "Z/deep/deeper"),
        at("鞋/cover.gif", "鞋"),
        at("鞋/红色/01.jpg", "鞋/红色"),
        at("鞋/红色/02.jpg", "鞋/红色"),
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(read.first(), root);
    EXPECT_FALSE(read.contains(root + QStringLiteral("/.cache")));
    // Having been read as alias, the same folder is skipped under its real path.
    EXPECT_FALSE(read.contains(root + QStringLiteral("/鞋/黑色"))) << "read once, through the link";

    // The folder alone is what "添加文件夹" always gave.
    EXPECT_EQ(mevo::picturesInFolder(root),
              (QStringList{root + QStringLiteral("/A.png"), root + QStringLiteral("/b.jpg")}));
    // A root that does not exist yields an empty list.
    EXPECT_TRUE(mevo::picturesInFolderTree(t.file(QStringLiteral("missing"))).isEmpty());
}

} // namespace
