/*
 * Tests the picture list model on its own, with no window. It checks which names count as
 * pictures, how appending skips exact repeats and stops at the entry limit, and how deletes are
 * recorded with their positions so that one restore puts every deleted entry back. Captions are
 * checked to move with their entries through a delete and restore, and to vanish with a clear. A
 * seeded random test compares the model's block-wise removal against a plain one-at-a-time
 * reference list, and signal spies count how often views are told of inserted and removed rows.
 */
#include "qstring_printer.h"

#include "picturelist/picture_list_model.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

using mevo::PictureListModel;

namespace {

// Five distinct paths in order; tests compare against this list to show that a restore gives back
// the original order.
QStringList abcde() {
    return {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"};
}

// The rule checks only the last three characters, ignoring case, and needs no dot: "scanjpg"
// passes, "c.jpeg" fails because it ends in "peg", and "/dir.jpg/a.jpgx" fails because it ends in
// "pgx".
TEST(PictureModel, ExtensionRuleLooksAtTheLastThreeCharacters) {
    const struct {
        const char* name;
        bool accepted;
    } rows[] = {
        {"A.JPG", true},
        {"b.Png", true},
        {"x.gif", true},
        {"y.BmP", true},
        {"scanjpg", true},
        {"c.jpeg", false},
        {"d.tif", false},
        {"notes.txt", false},
        {"pg", false},
        {"", false},
        {"/dir.jpg/a.jpgx", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(mevo::hasPictureExtension(QString::fromUtf8(r.name)), r.accepted) << r.name;
}

TEST(PictureModel, DuplicateRuleIsExactAndCaseSensitive) {
    PictureListModel m;
    // The second path differs only in case and the fourth only by a trailing space, so both count
    // as new; only the third, an exact repeat of the first, is skipped: 3 added, 1 skipped.
    auto r = m.appendUnique({"/Pics/a.jpg", "/pics/a.jpg", "/Pics/a.jpg", "/Pics/a.jpg "});
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.skippedDuplicates, 1);
    EXPECT_EQ(m.paths(), QStringList({"/Pics/a.jpg", "/pics/a.jpg", "/Pics/a.jpg "}));
    // "/pics/a.jpg" is already listed, so only b is added, and it lands at row 3 after the three
    // earlier entries.
    r = m.appendUnique({"/pics/a.jpg", "/Pics/b.jpg"});
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(m.path(3), QStringLiteral("/Pics/b.jpg"));
    // A removed entry may be added again; a restored copy is not tested against the rule.
    m.removeRecorded({0});
    EXPECT_FALSE(m.contains("/Pics/a.jpg"));
    EXPECT_EQ(m.appendUnique({"/Pics/a.jpg"}).added, 1);
    // The removed copy comes back next to the one re-added after it, so the same path is now
    // listed twice.
    m.restoreDeleted();
    EXPECT_EQ(m.paths().count("/Pics/a.jpg"), 2);
    // With two copies listed, removing one leaves the path listed.
    m.removeRecorded({0});
    EXPECT_TRUE(m.contains("/Pics/a.jpg"));
    EXPECT_EQ(m.appendUnique({"/Pics/a.jpg"}).added, 0);
}

TEST(PictureModel, DeleteRecordsPositionsFromTheEndAndRestoreGivesTheListBack) {
    PictureListModel m;
    m.appendUnique(abcde());
    // Rows are given as {3, 1} but the record lists d at position 3 before b at position 1, so
    // entries are recorded from the highest row down.
    EXPECT_EQ(m.removeRecorded({3, 1}), 2);
    EXPECT_EQ(m.paths(), QStringList({"/p/a.jpg", "/p/c.jpg", "/p/e.jpg"}));
    ASSERT_EQ(m.deletedEntries().size(), 2);
    EXPECT_EQ(m.deletedEntries()[0].entry.path, QStringLiteral("/p/d.jpg"));
    EXPECT_EQ(m.deletedEntries()[0].position, 3);
    EXPECT_EQ(m.deletedEntries()[1].entry.path, QStringLiteral("/p/b.jpg"));
    EXPECT_EQ(m.deletedEntries()[1].position, 1);
    // A second delete before the restore: both come back.
    m.removeRecorded({0});
    // The record holds entries from both deletes; the restore returns all three, puts them back at
    // their rows and empties the record.
    EXPECT_EQ(m.restoreDeleted(), 3);
    EXPECT_EQ(m.paths(), abcde());
    EXPECT_TRUE(m.deletedEntries().isEmpty());
}

TEST(PictureModel, CaptionsTravelWithTheirEntriesAndGoWithAClear) {
    PictureListModel m;
    m.appendUnique(abcde());
    // Rows run from 0 to 4, so row 5 is outside the list and setCaption reports false.
    ASSERT_TRUE(m.setCaption(1, "red shoes"));
    ASSERT_TRUE(m.setCaption(3, "blue hat"));
    EXPECT_FALSE(m.setCaption(5, "nowhere"));
    m.removeRecorded({1});
    // Removing row 1 moves d up to row 2, and its caption moves with it.
    EXPECT_EQ(m.caption(1), QString());
    EXPECT_EQ(m.caption(2), QStringLiteral("blue hat"));
    m.restoreDeleted();
    EXPECT_EQ(m.caption(1), QStringLiteral("red shoes"));
    EXPECT_EQ(m.caption(3), QStringLiteral("blue hat"));
    // After clearAll, re-adding the same paths gives empty captions and an empty delete record, so
    // a clear drops both.
    m.clearAll();
    m.appendUnique(abcde());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(m.caption(i).isEmpty());
    EXPECT_TRUE(m.deletedEntries().isEmpty());
}

TEST(PictureModel, HoldsAtMost32767Entries) {
    PictureListModel m;
    QStringList many;
    for (int i = 0; i < mevo::kMaxPictureEntries + 2; ++i)
        many.append(QStringLiteral("/p/%1.jpg").arg(i));
    // Two paths more than the limit: appendUnique takes entries until the list is full and counts
    // the rest as refused, and appendUnchecked then refuses too, returning false.
    const auto r = m.appendUnique(many);
    EXPECT_EQ(r.added, mevo::kMaxPictureEntries);
    EXPECT_EQ(r.refusedFull, 2);
    EXPECT_FALSE(m.appendUnchecked("/p/one-more.bmp"));
    EXPECT_EQ(m.count(), mevo::kMaxPictureEntries);
}

// The block-wise removal and re-insertion against the plain one-entry-at-a-time rule:
// random selections over a long list, several deletes, one restore.
TEST(PictureModel, BlockwiseDeleteAndRestoreMatchOneByOne) {
    for (quint32 seed : {1u, 2u, 3u, 4u}) {
        QRandomGenerator rng(seed);
        QStringList start;
        for (int i = 0; i < 400; ++i)
            start.append(QStringLiteral("/p/%1.jpg").arg(i));
        PictureListModel m;
        m.appendUnique(start);
        QStringList reference = start;
        QVector<QPair<QString, int>> store;
        for (int round = 0; round < 3; ++round) {
            QList<int> rows;
            for (int r = 0; r < reference.size(); ++r) {
                // Runs of neighbours as well as scattered rows.
                if (rng.bounded(10) < (r % 50 < 20 ? 8 : 1))
                    rows.append(r);
            }
            // The reference removes from the highest row down so that the lower indexes in rows
            // stay valid, and it stores each path with the row it left, in the same order the
            // model's record uses.
            for (int k = static_cast<int>(reference.size()) - 1; k >= 0; --k) {
                if (rows.contains(k)) {
                    store.append({reference[k], k});
                    reference.removeAt(k);
                }
            }
            // The rows index the list as it stands after the earlier rounds, not the start list.
            m.removeRecorded(rows);
            ASSERT_EQ(m.paths(), reference) << "seed " << seed << " round " << round;
        }
        ASSERT_EQ(m.deletedEntries().size(), store.size());
        // Re-inserting the stored pairs from the last one back undoes the removals in reverse
        // order, which must rebuild the start list, just as the model's restore must.
        for (qsizetype k = store.size() - 1; k >= 0; --k)
            reference.insert(store[k].second, store[k].first);
        m.restoreDeleted();
        EXPECT_EQ(m.paths(), start) << "seed " << seed;
        EXPECT_EQ(reference, start);
    }
}

TEST(PictureModel, ViewsHearOfEveryChange) {
    PictureListModel m;
    QSignalSpy inserted(&m, &PictureListModel::rowsInserted);
    QSignalSpy removed(&m, &PictureListModel::rowsRemoved);
    m.appendUnique(abcde());
    // Rows 0, 1 and 3 form two runs of neighbours, and the spies count signals rather than rows.
    m.removeRecorded({0, 1, 3});
    m.restoreDeleted();
    EXPECT_EQ(inserted.size(), 3); // one append, two restored blocks (a,b) and (d)
    EXPECT_EQ(removed.size(), 2);  // blocks (d) and (a,b)
}

} // namespace
