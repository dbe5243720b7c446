/*
 * Exercises the picture list's commands through the main window: adding folders and pictures,
 * deleting the selection, restoring it, clearing, key navigation, the context menu, double-click,
 * Ctrl+C, and the signals the controller emits. Fixture helpers check that the editing commands
 * switch on and off together, and likewise the restore commands. Other helpers fill the list with
 * five known pictures and press keys on the focused list, then let posted events run with settle.
 * Deletes accumulate, so one restore brings back everything removed since the last clear.
 */
#include "list_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

using mevotest::ListFixture;
using mevotest::makeFolder;

namespace {

// Label text for n pending pictures, as commands write it.
QString countText(int n) {
    return QStringLiteral("待处理图片:%1个").arg(n);
}

class PictureList : public ListFixture {
protected:
    // cmdDel is the reference; cmdClr and both remove menu items must match it, while mDel and
    // mClr stay enabled even on an empty list.
    bool editing() {
        auto& w = window();
        const bool on = w.cmdDel->isEnabled();
        EXPECT_EQ(w.cmdClr->isEnabled(), on);
        EXPECT_EQ(w.mDelFile->isEnabled(), on);
        EXPECT_EQ(w.mClear->isEnabled(), on);
        EXPECT_TRUE(w.mDel->isEnabled());
        EXPECT_TRUE(w.mClr->isEnabled());
        return on;
    }
    // The two restore menu items must share one state, and that state is returned.
    bool restoring() {
        EXPECT_EQ(window().mUndoDel->isEnabled(), window().mUndoDelFile->isEnabled());
        return window().mUndoDel->isEnabled();
    }
    // Five pictures a..e in the list.
    QString fillFive() {
        const QString folder = makeFolder(app.temp, "five", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
        addFolder(folder);
        EXPECT_EQ(list().count(), 5);
        return folder;
    }
    QStringList named(const QString& folder, const QString& letters) {
        QStringList out;
        for (QChar c : letters)
            out.append(folder + QLatin1Char('/') + c + QStringLiteral(".jpg"));
        return out;
    }
    // Focus moves to the list first so the key reaches it, and settle lets any posted follow-up
    // events run.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        lst()->setFocus();
        QTest::keyClick(lst(), static_cast<Qt::Key>(key), mods);
        settle();
    }
};

TEST_F(PictureList, StartsEmptyWithItsInitialLabelAndCommandsOff) {
    // Before any command the label shows its initial text, which differs from countText(0).
    EXPECT_EQ(window().lFile->text(), QStringLiteral("待处理文件:0个"));
    EXPECT_FALSE(editing());
    EXPECT_FALSE(restoring());
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(list().currentRow(), -1);
}

TEST_F(PictureList, AddFolderTakesPicturesByNameOnlyAndTwiceAddsNothing) {
    // A.JPG and b.Png pass whatever their case, broken.gif passes although damaged, and scanjpg
    // passes without a dot. c.jpeg, d.tif, the folder e.jpg, .hidden.jpg and notes.txt are all
    // left out.
    const QString folder = makeFolder(
        app.temp, "mixed",
        {"A.JPG", "b.Png", "c.jpeg", "d.tif", "e.jpg/", "scanjpg", ".hidden.jpg", "broken.gif", "notes.txt"});
    // A damaged picture is listed too: only its name is looked at.
    QFile::resize(folder + "/broken.gif", 3);
    QSignalSpy selected(&list(), &mevo::PictureListController::entrySelected);
    addFolder(folder);
    const QStringList expected = {folder + "/A.JPG", folder + "/b.Png", folder + "/broken.gif",
                                  folder + "/scanjpg"};
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(app.state.BrowseDir, folder);
    EXPECT_EQ(window().lFile->text(), countText(4));
    EXPECT_TRUE(editing());
    // The last entry is current, the only one selected, and the preview heard of it.
    EXPECT_EQ(list().currentRow(), 3);
    EXPECT_EQ(selectedRows(), QList<int>{3});
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last().at(0).toInt(), 3);
    // Focus ends on the list after the add.
    EXPECT_TRUE(lst()->hasFocus());

    // Adding the same folder again changes nothing, since every name is listed already.
    addFolder(folder);
    EXPECT_EQ(entries(), expected);
}

// "包括子文件夹": the subfolders' pictures follow, each entry keeping its folder below the
// one added through deletes and restores; the box is ticked again at the next opening.
TEST_F(PictureList, AddFolderWithSubfoldersKeepsEachEntrysFolder) {
    const QString root = makeFolder(app.temp, "shop", {"a.jpg", "鞋/", "notes.txt"});
    makeFolder(app.temp, "shop/鞋/红色", {"01.jpg", "02.jpg"});
    makeFolder(app.temp, "shop/鞋", {"cover.png"});
    nextChooser([root](mevo::frmDlg& d) {
        // The subfolder box starts unticked and is shown only for the cmdAdds use.
        EXPECT_TRUE(d.chkSubFolders->isVisible());
        EXPECT_FALSE(d.chkSubFolders->isChecked());
        ASSERT_TRUE(d.openFolder(root));
        QTest::mouseClick(d.chkSubFolders, Qt::LeftButton);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(window().cmdAdds, Qt::LeftButton);
    settle();
    EXPECT_EQ(entries(), (QStringList{root + "/a.jpg", root + "/鞋/cover.png", root + "/鞋/红色/01.jpg",
                                      root + "/鞋/红色/02.jpg"}));
    // relativeFolders gives each entry's folder below root, and an empty string for root itself.
    EXPECT_EQ(list().relativeFolders(), (QStringList{"", "鞋", "鞋/红色", "鞋/红色"}));

    clickRow(2);
    // Deleting row 2 and restoring with Esc brings 01.jpg back at row 2 with its relative folder
    // intact.
    press(Qt::Key_Delete);
    EXPECT_EQ(list().relativeFolders(), (QStringList{"", "鞋", "鞋/红色"}));
    press(Qt::Key_Escape);
    EXPECT_EQ(list().path(2), root + "/鞋/红色/01.jpg");
    EXPECT_EQ(list().relativeFolder(2), QStringLiteral("鞋/红色"));

    // Remembered for the next folder; other uses of the chooser do not show it.
    nextChooser([](mevo::frmDlg& d) {
        EXPECT_TRUE(d.chkSubFolders->isChecked());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QTest::mouseClick(window().cmdAdds, Qt::LeftButton);
    settle();
    nextChooser([](mevo::frmDlg& d) {
        EXPECT_FALSE(d.chkSubFolders->isVisible());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QTest::mouseClick(window().cmdAdd, Qt::LeftButton);
    settle();
}

TEST_F(PictureList, SameFileNamesDifferingInCaseAreDifferentEntries) {
    const QString folder = makeFolder(app.temp, "cased", {"a.jpg", "A.jpg"});
    addFolder(folder);
    EXPECT_EQ(list().count(), 2);
    EXPECT_TRUE(entries().contains(folder + "/a.jpg"));
    EXPECT_TRUE(entries().contains(folder + "/A.jpg"));
}

TEST_F(PictureList, AddFolderAfterSomePicturesAddsOnlyTheOthers) {
    const QString folder = makeFolder(app.temp, "part", {"a.jpg", "b.jpg", "c.jpg"});
    nextChooser([&](mevo::frmDlg& d) {
        ASSERT_TRUE(d.openFolder(folder));
        pickFiles(d, {"b.jpg"});
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(window().cmdAdd, Qt::LeftButton);
    settle();
    EXPECT_EQ(entries(), QStringList{folder + "/b.jpg"});
    EXPECT_EQ(window().lFile->text(), countText(1));
    addFolder(folder);
    // The folder's remaining pictures are appended after b.jpg in folder order.
    EXPECT_EQ(entries(), QStringList({folder + "/b.jpg", folder + "/a.jpg", folder + "/c.jpg"}));
}

TEST_F(PictureList, CancelAddsNothingAndEscScansTheFolderChosenLast) {
    const QString folder = makeFolder(app.temp, "esc", {"a.jpg"});
    addFolder(folder);
    window().cmdClr->click();
    // Esc: BrowseDir stays on the folder chosen last, which is scanned again.
    nextChooser([](mevo::frmDlg& d) { QTest::keyClick(d.Dir1, Qt::Key_Escape); });
    window().mAddDir->trigger();
    settle();
    EXPECT_EQ(entries(), QStringList{folder + "/a.jpg"});
    // Cancel: BrowseDir is emptied and nothing is added.
    window().cmdClr->click();
    nextChooser([](mevo::frmDlg& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); });
    window().mAddDir->trigger();
    settle();
    EXPECT_TRUE(app.state.BrowseDir.isEmpty());
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(window().lFile->text(), countText(0));
}

TEST_F(PictureList, AddPicturesCancelledOnAnEmptyListStillRewritesTheLabel) {
    nextChooser([](mevo::frmDlg& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); });
    window().mAddFile->trigger();
    settle();
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(window().lFile->text(), countText(0));
    EXPECT_FALSE(editing());
    EXPECT_EQ(list().currentRow(), -1);
}

TEST_F(PictureList, DeleteSelectedRecordsAndEscRestoresTheExactList) {
    const QString folder = fillFive();
    clickRow(1);
    clickRow(3, Qt::ControlModifier);
    ASSERT_EQ(selectedRows(), QList<int>({1, 3}));
    // Removes rows 1 and 3, that is, b and d.
    press(Qt::Key_Delete);
    EXPECT_EQ(entries(), named(folder, "ace"));
    EXPECT_EQ(window().lFile->text(), countText(3));
    EXPECT_TRUE(restoring());
    EXPECT_TRUE(editing());
    // The posted Down left exactly one entry selected, the current one.
    EXPECT_EQ(selectedRows().size(), 1);
    EXPECT_EQ(selectedRows().first(), list().currentRow());

    press(Qt::Key_Escape);
    EXPECT_EQ(entries(), named(folder, "abcde"));
    EXPECT_EQ(window().lFile->text(), countText(5));
    EXPECT_FALSE(restoring());
}

TEST_F(PictureList, TwoDeletesThenOneRestoreBringBothBack) {
    const QString folder = fillFive();
    clickRow(0);
    window().cmdDel->click();
    settle();
    clickRow(2);
    window().mDelFile->trigger();
    settle();
    // Both deletes, one from the button and one from the menu, are recorded, and the single
    // restore below puts a and d back in their places.
    EXPECT_EQ(entries(), named(folder, "bce"));
    window().mUndoDelFile->trigger();
    settle();
    EXPECT_EQ(entries(), named(folder, "abcde"));
}

TEST_F(PictureList, DeleteWithNothingSelectedOnlyEnablesRestore) {
    const QString folder = fillFive();
    lst()->selectionModel()->clearSelection();
    // With nothing selected, delete removes nothing but still enables restore, and that restore
    // leaves the list as it was.
    window().cmdDel->click();
    settle();
    EXPECT_EQ(entries(), named(folder, "abcde"));
    EXPECT_TRUE(restoring());
    window().mUndoDel->trigger();
    settle();
    EXPECT_EQ(entries(), named(folder, "abcde"));
    EXPECT_FALSE(restoring());
}

TEST_F(PictureList, DeletingTheLastEntryTurnsTheCommandsOff) {
    const QString folder = makeFolder(app.temp, "one", {"a.jpg"});
    addFolder(folder);
    clickRow(0);
    window().mDel->trigger();
    settle();
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(window().lFile->text(), countText(0));
    EXPECT_FALSE(editing());
    EXPECT_TRUE(restoring());
}

TEST_F(PictureList, ClearEmptiesTheListAndEscAfterwardsDoesNothing) {
    fillFive();
    // A caption on row 2 must not outlive the clear: after refilling, row 2 has none.
    list().setCaption(2, "kept?");
    clickRow(0);
    window().cmdDel->click();
    settle();
    window().cmdClr->click();
    settle();
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(window().lFile->text(), countText(0));
    EXPECT_FALSE(editing());
    EXPECT_FALSE(restoring());
    // Clear moves focus to cmdAdds and posts a prompt in lInfo.
    EXPECT_TRUE(window().cmdAdds->hasFocus());
    EXPECT_TRUE(window().lInfo->text().startsWith(QStringLiteral("【提示】")));
    press(Qt::Key_Escape);
    EXPECT_EQ(list().count(), 0);
    // The next delete and restore bring back only what that delete removed.
    fillFive();
    EXPECT_TRUE(list().caption(2).isEmpty());
    clickRow(4);
    window().cmdDel->click();
    window().mUndoDel->trigger();
    settle();
    // The clear dropped the earlier delete's record, so the restore brings back only e and the
    // count returns to 5.
    EXPECT_EQ(list().count(), 5);
}

TEST_F(PictureList, PageKeysMoveOnePageAndStopAtTheEnds) {
    QStringList names;
    for (int i = 0; i < 60; ++i)
        names.append(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    addFolder(makeFolder(app.temp, "sixty", names));
    // A page is the list height divided by the window font's line height. With page = 12, PageDown
    // goes from 10 to 22 and from 48 to 59, the last row, clamped.
    const int page = lst()->height() / QFontMetrics(window().font()).height();
    // These bounds keep every from and to value in the table inside rows 0..59.
    ASSERT_GT(page, 1);
    ASSERT_LT(page, 30);
    const struct {
        int from;
        int key;
        int to;
    } rows[] = {
        {10, Qt::Key_PageDown, 10 + page},
        {60 - page, Qt::Key_PageDown, 59},
        {59, Qt::Key_PageDown, 59},
        {40, Qt::Key_PageUp, 40 - page},
        {page - 1, Qt::Key_PageUp, 0},
        {0, Qt::Key_PageUp, 0},
        {30, Qt::Key_End, 59},
        {30, Qt::Key_Home, 0},
    };
    for (const auto& r : rows) {
        list().setCurrentRow(r.from);
        // Each move must emit entrySelected exactly once and leave only the new row selected.
        QSignalSpy selected(&list(), &mevo::PictureListController::entrySelected);
        press(r.key);
        EXPECT_EQ(list().currentRow(), r.to) << "from " << r.from << " key " << r.key;
        EXPECT_EQ(selectedRows(), QList<int>{r.to});
        EXPECT_EQ(selected.size(), 1);
    }
}

TEST_F(PictureList, RightClickShowsTheMenuOnlyWithACurrentEntryAndKeepsTheSelection) {
    // On an empty list no row is current, so a right-click shows no menu.
    QTest::mouseClick(lst()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_FALSE(window().mLst->isVisible());

    fillFive();
    clickRow(1);
    clickRow(2, Qt::ControlModifier);
    const QModelIndex other = list().model().index(4);
    // Right-clicking a row outside the selection neither selects it nor makes it current.
    QTest::mouseClick(lst()->viewport(), Qt::RightButton, Qt::NoModifier, lst()->visualRect(other).center());
    EXPECT_TRUE(window().mLst->isVisible());
    EXPECT_EQ(selectedRows(), QList<int>({1, 2}));
    EXPECT_EQ(list().currentRow(), 2);
    window().mLst->hide();
}

TEST_F(PictureList, DoubleClickOpensTheViewerOnTheList) {
    fillFive();
    int opened = 0;
    // openViewer is a replaceable callback. A double-click calls it once, sets ViewerSource to 0
    // and makes the clicked row current.
    list().openViewer = [&] { ++opened; };
    app.state.ViewerSource = 1;
    const QModelIndex i = list().model().index(2);
    QTest::mouseDClick(lst()->viewport(), Qt::LeftButton, Qt::NoModifier, lst()->visualRect(i).center());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(app.state.ViewerSource, 0);
    EXPECT_EQ(list().currentRow(), 2);
    // Without a viewer the double-click does nothing.
    list().openViewer = nullptr;
    // Nothing is checked afterwards; this passes as long as the empty callback is not called.
    QTest::mouseDClick(lst()->viewport(), Qt::LeftButton, Qt::NoModifier, lst()->visualRect(i).center());
}

TEST_F(PictureList, CtrlCClearsTheListExceptWhileATextBoxHasTheFocus) {
    fillFive();
    // With the caption box focused, Ctrl+C copies its selected text and leaves the list alone;
    // with the list focused, the same keys clear the list.
    QLineEdit* caption = window().txtPicTxt;
    caption->setText(QStringLiteral("红色连衣裙"));
    caption->setFocus();
    caption->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(caption, Qt::Key_C, Qt::ControlModifier);
    settle();
    EXPECT_EQ(list().count(), 5);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("红色连衣裙"));

    lst()->setFocus();
    QTest::keyClick(lst(), Qt::Key_C, Qt::ControlModifier);
    settle();
    EXPECT_EQ(list().count(), 0);
}

TEST_F(PictureList, DeletingFromTheButtonDoesNotMoveThePreview) {
    fillFive();
    clickRow(1);
    // Deleting through cmdDel emits no entrySelected, so the preview stays where it was.
    QSignalSpy selected(&list(), &mevo::PictureListController::entrySelected);
    QTest::mouseClick(window().cmdDel, Qt::LeftButton);
    settle();
    EXPECT_EQ(list().count(), 4);
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(PictureList, CommandsReportChangesToTheOtherParts) {
    QSignalSpy changed(&list(), &mevo::PictureListController::listChanged);
    fillFive();
    clickRow(0);
    window().cmdDel->click();
    window().mUndoDel->trigger();
    window().mClr->trigger();
    settle();
    // The add, the delete, the restore and the clear give four listChanged signals in all.
    EXPECT_EQ(changed.size(), 4);
}

} // namespace
