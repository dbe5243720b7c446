/*
 * Drives the folder/file chooser dialog (mevo::frmDlg) through the list controller's runChooser
 * and through the main window's add buttons, then checks what each use leaves behind. Each test
 * queues a callback with nextChooser that runs once the dialog is open. The callback inspects the
 * dialog, moves it with QTest and closes it. The code that opened the dialog then returns, and the
 * test checks the returned ChooserResult, BrowseDir, MarkImagePath, the saved sODIR setting and
 * the list entries.
 */
#include "list_fixture.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>

using mevo::ChooserClose;
using mevo::ChooserUse;
using mevotest::ListFixture;
using mevotest::makeFolder;

namespace {

class Chooser : public ListFixture {
protected:
    // Reads sODIR with "unset" as the fallback. The table test also writes "unset" before each
    // row, so that value means the chooser did not save a folder.
    QString odir() { return app.settings.ReadSetting(QStringLiteral("sODIR"), QStringLiteral("unset")); }
};

TEST_F(Chooser, EachPurposeLeavesExactlyWhatItsTableSays) {
    const QString start = makeFolder(app.temp, "start", {"s.jpg"});
    const QString output = app.temp.mkdir("output");
    const QString chosen = makeFolder(app.temp, "chosen", {"w.png", "x.jpg"});
    const QString sy = app.programFolder() + "/sy";
    const QString promptFolder = QStringLiteral("请选择文件夹(该文件夹内的所有图片将被添加)。");
    const QString promptOutput = QStringLiteral("请选择文件夹(处理好的文件将被保存到该文件夹)。");
    const QString promptPictures = QStringLiteral("请选择要添加的图片文件(JPG,GIF,PNG,BMP),可多选。");
    const QString promptMark = QStringLiteral("请选择要添加的水印图片(PNG格式)。");
    const QString kept = QStringLiteral("(kept)");
    // Each row pairs a use and a way of closing with what the open dialog must show (purpose,
    // prompt, start folder) and what must be left afterwards. "(kept)" means MarkImagePath was not
    // touched, an empty browseDir means the row's close emptied BrowseDir, and "unset" means sODIR
    // was not written.
    const struct {
        ChooserUse use;
        ChooserClose close;
        int purpose;
        QString prompt, startFolder;
        QString browseDir, markImagePath, sODIR;
        QStringList pictures;
    } rows[] = {
        {ChooserUse::AddFolder, ChooserClose::Ok, 0, promptFolder, start, chosen, kept, chosen, {}},
        {ChooserUse::AddFolder, ChooserClose::Cancel, 0, promptFolder, start, "", kept, "unset", {}},
        {ChooserUse::AddFolder, ChooserClose::Esc, 0, promptFolder, start, start, kept, "unset", {}},
        {ChooserUse::OutputFolder, ChooserClose::Ok, 0, promptOutput, output, chosen, kept, chosen, {}},
        {ChooserUse::OutputFolder, ChooserClose::Cancel, 0, promptOutput, output, "", kept, "unset", {}},
        {ChooserUse::OutputFolder, ChooserClose::Esc, 0, promptOutput, output, start, kept, "unset", {}},
        {ChooserUse::AddPictures,
         ChooserClose::Ok,
         1,
         promptPictures,
         start,
         start,
         kept,
         chosen,
         {chosen + "/w.png"}},
        {ChooserUse::AddPictures, ChooserClose::Cancel, 1, promptPictures, start, start, kept, "unset", {}},
        {ChooserUse::AddPictures, ChooserClose::Esc, 1, promptPictures, start, start, kept, "unset", {}},
        {ChooserUse::WatermarkPicture,
         ChooserClose::Ok,
         2,
         promptMark,
         sy,
         start,
         chosen + "/w.png",
         chosen,
         {}},
        {ChooserUse::WatermarkPicture, ChooserClose::Cancel, 2, promptMark, sy, start, "", "unset", {}},
        {ChooserUse::WatermarkPicture, ChooserClose::Esc, 2, promptMark, sy, start, kept, "unset", {}},
    };
    for (const auto& r : rows) {
        const std::string trace = "use " + std::to_string(static_cast<int>(r.use)) + " close " +
                                  std::to_string(static_cast<int>(r.close));
        // Every row starts from the same settings and state, so one row's outcome cannot leak into
        // the next.
        app.settings.setText(mevo::Setting::sODIR, QStringLiteral("unset"));
        app.state.BrowseDir = start;
        app.state.OutputDir = output;
        app.state.MarkImagePath = kept;
        // Runs while the dialog is open: it checks the opening state, moves to chosen, picks w.png
        // for the file purposes and closes the dialog the row's way.
        nextChooser([&](mevo::frmDlg& d) {
            EXPECT_EQ(d.folderText(), r.startFolder) << trace;
            EXPECT_EQ(d.Label1->text(), r.prompt) << trace;
            // The file list and the preview frame are active only for purposes 1 and 2; the
            // folder-only purpose 0 disables and hides them.
            EXPECT_EQ(d.File1->isEnabled(), r.purpose != 0) << trace;
            EXPECT_EQ(d.Frame1->isVisible(), r.purpose != 0) << trace;
            ASSERT_TRUE(d.openFolder(chosen));
            if (r.purpose != 0)
                pickFiles(d, {"w.png"});
            switch (r.close) {
            case ChooserClose::Ok:
                QTest::mouseClick(d.cmdOK, Qt::LeftButton);
                break;
            case ChooserClose::Cancel:
                QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
                break;
            case ChooserClose::Esc:
                QTest::keyClick(&d, Qt::Key_Escape);
                break;
            }
            EXPECT_FALSE(d.isVisible()) << trace;
        });
        // runChooser returns after the dialog closes. result.folder is chosen for every row, even
        // after Cancel or Esc, because the dialog was moved there before closing.
        const mevo::ChooserResult result = list().runChooser(r.use);
        EXPECT_EQ(app.state.ChooserPurpose, r.purpose) << trace;
        EXPECT_EQ(result.closedBy, r.close) << trace;
        EXPECT_EQ(result.folder, chosen) << trace;
        EXPECT_EQ(app.state.BrowseDir, r.browseDir) << trace;
        EXPECT_EQ(app.state.MarkImagePath, r.markImagePath) << trace;
        EXPECT_EQ(odir(), r.sODIR) << trace;
        EXPECT_EQ(result.pictures, r.pictures) << trace;
        // runChooser itself adds nothing: even the AddPictures Ok row only returns the picked path
        // and leaves the list empty.
        EXPECT_EQ(list().count(), 0) << trace;
    }
}

TEST_F(Chooser, OkWithSeveralFilesAppendsTheUnlistedOnesInTheFileListsOrder) {
    const QString folder = makeFolder(app.temp, "three", {"c.jpg", "a.jpg", "b.gif", "z.txt"});
    // a.jpg is listed already.
    nextChooser([&](mevo::frmDlg& d) {
        ASSERT_TRUE(d.openFolder(folder));
        pickFiles(d, {"a.jpg"});
        QTest::keyClick(d.File1, Qt::Key_Return); // Enter is OK
    });
    window().cmdAdd->click();
    settle();
    ASSERT_EQ(entries(), QStringList{folder + "/a.jpg"});
    nextChooser([&](mevo::frmDlg& d) {
        EXPECT_EQ(d.folderText(), folder); // it starts in BrowseDir
        ASSERT_TRUE(d.openFolder(folder));
        // The picks are out of order and include the already listed a.jpg. Only b.gif and c.jpg
        // are appended, in the file list's order rather than the pick order.
        pickFiles(d, {"c.jpg", "a.jpg", "b.gif"});
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    // AddPictures with Ok leaves BrowseDir where it was, so it is set here for the second dialog
    // to open in folder.
    app.state.BrowseDir = folder;
    window().cmdAdd->click();
    settle();
    EXPECT_EQ(entries(), QStringList({folder + "/a.jpg", folder + "/b.gif", folder + "/c.jpg"}));
    // The last appended entry, row 2, becomes current, and the label counts all three entries.
    EXPECT_EQ(list().currentRow(), 2);
    EXPECT_EQ(window().lFile->text(), QStringLiteral("待处理图片:3个"));
}

TEST_F(Chooser, DoubleClickOnAFileIsOk) {
    const QString folder = makeFolder(app.temp, "dbl", {"a.jpg", "b.jpg"});
    nextChooser([&](mevo::frmDlg& d) {
        ASSERT_TRUE(d.openFolder(folder));
        waitForFiles(d);
        const QModelIndex i = d.fileModel()->index(folder + "/b.jpg");
        // The click selects b.jpg; the double-click then closes the dialog the way Ok does and
        // adds only that file.
        QTest::mouseClick(d.File1->viewport(), Qt::LeftButton, {}, d.File1->visualRect(i).center());
        QTest::mouseDClick(d.File1->viewport(), Qt::LeftButton, {}, d.File1->visualRect(i).center());
    });
    window().cmdAdd->click();
    settle();
    EXPECT_EQ(entries(), QStringList{folder + "/b.jpg"});
}

TEST_F(Chooser, WatermarkOkWithNoFileSelectedGivesTheFolderAndASlash) {
    const QString folder = makeFolder(app.temp, "marks", {"w.png"});
    nextChooser([&](mevo::frmDlg& d) {
        ASSERT_TRUE(d.openFolder(folder));
        waitForFiles(d);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    list().runChooser(ChooserUse::WatermarkPicture);
    // With no file picked, Ok stores the open folder plus a trailing slash as the mark path
    // instead of keeping the old MarkImagePath.
    EXPECT_EQ(app.state.MarkImagePath, folder + "/");
}

TEST_F(Chooser, NewFolderTakesTheFirstFreeNumber) {
    const QString folder = app.temp.mkdir("new");
    // A plain file with the base name counts as taken, and so does the "( 2)" folder, so the first
    // free number is 3.
    app.temp.write("new/新建文件夹", "a file takes the name too");
    app.temp.mkdir("new/新建文件夹( 2)");
    nextChooser([&](mevo::frmDlg& d) {
        ASSERT_TRUE(d.openFolder(folder));
        QTest::mouseClick(d.cmdDirNew, Qt::LeftButton);
        EXPECT_EQ(d.folderText(), folder + "/新建文件夹( 3)");
        EXPECT_TRUE(QFileInfo(folder + "/新建文件夹( 3)").isDir());
        // The second click creates a folder inside the one just made and opened. Nothing there is
        // taken, so the bare name without a number is used.
        QTest::mouseClick(d.cmdDirNew, Qt::LeftButton);
        EXPECT_EQ(d.folderText(), folder + "/新建文件夹( 3)/新建文件夹");
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    list().runChooser(ChooserUse::OutputFolder);
    // In the root the separator is not doubled.
    if (!QFileInfo::exists("/新建文件夹")) {
        EXPECT_EQ(mevo::newFolderPath("/"), QStringLiteral("/新建文件夹"));
    }
}

TEST_F(Chooser, ClickingAFilePreviewsItWhateverItsFormatAndKeepsThePreviewOnABrokenOne) {
    const QString folder = app.temp.mkdir("preview");
    ASSERT_TRUE(mevotest::savePicture(mevotest::solidImage(40, 30, Qt::red), folder + "/red.png"));
    ASSERT_TRUE(mevotest::savePicture(mevotest::solidImage(40, 30, Qt::blue), folder + "/blue.bmp"));
    // A file whose contents cannot be decoded as a picture.
    app.temp.write("preview/broken.jpg", "\xff\xd8\xff garbage");
    // Samples the preview's middle pixel, which a solid-colour picture fills however it is scaled.
    auto centre = [](const mevo::frmDlg& d) {
        return d.Image1->pixmap().toImage().pixelColor(d.Image1->pixmap().width() / 2,
                                                       d.Image1->pixmap().height() / 2);
    };
    nextChooser([&](mevo::frmDlg& d) {
        ASSERT_TRUE(d.openFolder(folder));
        pickFiles(d, {"red.png"});
        EXPECT_EQ(centre(d), QColor(Qt::red));
        EXPECT_EQ(d.Label1->text(), QStringLiteral("您选择的是:") + folder + "/red.png");
        pickFiles(d, {"blue.bmp"});
        EXPECT_EQ(centre(d), QColor(Qt::blue));
        pickFiles(d, {"broken.jpg"});
        // The undecodable file leaves the blue preview in place, while the prompt line still names
        // the broken file.
        EXPECT_EQ(centre(d), QColor(Qt::blue));
        EXPECT_EQ(d.Label1->text(), QStringLiteral("您选择的是:") + folder + "/broken.jpg");
        QTest::keyClick(d.File1, Qt::Key_Escape);
    });
    list().runChooser(ChooserUse::WatermarkPicture);
}

TEST_F(Chooser, FolderClicksAndTheDesktopAndDocumentsButtonsMoveTheFolder) {
    const QString home = app.temp.mkdir("home-dir");
    const QString desktop = app.temp.mkdir("home-dir/Desktop");
    const QString documents = app.temp.mkdir("home-dir/Documents");
    const QString sub = app.temp.mkdir("home-dir/Documents/sub");
    // HOME points at the temporary home, and XDG_CONFIG_HOME points at an empty folder so that no
    // user-dirs configuration moves the Desktop and Documents buttons away from HOME/Desktop and
    // HOME/Documents.
    mevotest::ScopedEnv h("HOME", home.toUtf8());
    mevotest::ScopedEnv x("XDG_CONFIG_HOME", app.temp.mkdir("no-user-dirs").toUtf8());
    nextChooser([&](mevo::frmDlg& d) {
        QTest::mouseClick(d.cmdDir0, Qt::LeftButton);
        EXPECT_EQ(d.folderText(), desktop);
        QTest::mouseClick(d.cmdDir1, Qt::LeftButton);
        EXPECT_EQ(d.folderText(), documents);
        // The drive box follows the folder to the root path of the volume that holds it.
        EXPECT_EQ(d.Drive1->currentData().toString(), QStorageInfo(documents).rootPath());
        // A click in the folder list opens the folder and names it in the prompt line.
        QRect subRect;
        // The folder tree loads in the background, so expanding, scrolling and measuring are
        // retried until sub's row is laid out inside the viewport.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            d.Dir1->expand(d.Dir1->currentIndex());
            const QModelIndex subIndex = d.folderModel()->index(sub);
            d.Dir1->scrollTo(subIndex);
            subRect = d.Dir1->visualRect(subIndex);
            return subRect.isValid() && d.Dir1->viewport()->rect().contains(subRect.center());
        }));
        QTest::mouseClick(d.Dir1->viewport(), Qt::LeftButton, {}, subRect.center());
        EXPECT_EQ(d.folderText(), sub);
        EXPECT_EQ(d.Label1->text(), QStringLiteral("您选择的是:") + sub);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    list().runChooser(ChooserUse::OutputFolder);
    // Ok for the output-folder use stores the clicked folder as BrowseDir.
    EXPECT_EQ(app.state.BrowseDir, sub);
}

TEST_F(Chooser, AMissingStartFolderLeavesTheWorkingFolder) {
    app.state.BrowseDir = app.temp.file("gone");
    nextChooser([&](mevo::frmDlg& d) {
        // When BrowseDir names a missing folder, the dialog opens in the process's working folder
        // in cleaned form.
        EXPECT_EQ(d.folderText(), QDir::cleanPath(QDir::currentPath()));
        ASSERT_GE(d.Drive1->count(), 1);
        // The first drive entry is the filesystem root.
        EXPECT_EQ(d.Drive1->itemData(0).toString(), QStringLiteral("/"));
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    list().runChooser(ChooserUse::AddPictures);
    // Cancel for AddPictures keeps BrowseDir, even though it names a missing folder.
    EXPECT_EQ(app.state.BrowseDir, app.temp.file("gone"));
}

TEST_F(Chooser, OpensFoldersBelowHiddenOnes) {
    // The program folder lives in ~/.local/share by default.
    const QString hidden = makeFolder(app.temp, ".local/share/mevobatch/sy", {"mark.png"});
    nextChooser([&](mevo::frmDlg& d) {
        // The dialog opens in BrowseDir even though the path passes through the hidden .local
        // folder, and the file list offers its files.
        EXPECT_EQ(d.folderText(), hidden);
        pickFiles(d, {"mark.png"});
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    app.state.BrowseDir = hidden;
    window().cmdAdd->click();
    settle();
    EXPECT_EQ(entries(), QStringList{hidden + "/mark.png"});
}

// The tree reads folders in the background: the start folder is shown once it has been read,
// however far down its parent's list it stands.
TEST_F(Chooser, TheTreeShowsTheStartFolder) {
    // Eighty sibling folders a00..a79 sort before zz-start, which pushes the start folder's row
    // far down its parent's list.
    for (int i = 0; i < 80; ++i)
        app.temp.mkdir(QStringLiteral("many/a%1").arg(i, 2, 10, QLatin1Char('0')));
    const QString start = makeFolder(app.temp, "many/zz-start", {"s.jpg"});
    bool shown = false;
    nextChooser([&](mevo::frmDlg& d) {
        const QModelIndex index = static_cast<QFileSystemModel*>(d.Dir1->model())->index(start);
        // Waits up to ten seconds for the start folder's column-0 row to lie inside the tree's
        // viewport. The outcome is kept in shown and checked after the dialog closes.
        shown = QTest::qWaitFor(
            [&] {
                const QRect row = d.Dir1->visualRect(d.Dir1->model()->index(index.row(), 0, index.parent()));
                return row.isValid() && d.Dir1->viewport()->rect().contains(row.center());
            },
            10000);
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    app.state.BrowseDir = start;
    window().cmdAdd->click();
    settle();
    EXPECT_TRUE(shown);
}

TEST_F(Chooser, RunsModallyAndEscClosesIt) {
    bool wasModal = false;
    // A zero-delay timer fires once the modal dialog's own event loop is running, and it finds the
    // dialog as the active modal widget without using nextChooser.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<mevo::frmDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        wasModal = d->isModal();
        // Esc is sent to the drive box, a child widget, and still closes the dialog as Esc.
        QTest::keyClick(d->Drive1, Qt::Key_Escape);
    });
    const auto result = list().runChooser(ChooserUse::AddFolder);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(result.closedBy, ChooserClose::Esc);
}

TEST_F(Chooser, WindowFollowsItsLayout) {
    // Built directly rather than through runChooser, so only the state after construction is
    // checked.
    mevo::frmDlg d(app.state, {}, &window());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("文件夹/文件选择对话框"));
    EXPECT_EQ(d.size(), QSize(437, 310));
    EXPECT_EQ(d.Label1->text(), QStringLiteral("请选择目录或文件。"));
    // Each row holds a widget's expected geometry relative to its parent and, for buttons, its
    // caption. A nullptr text skips the caption check.
    const struct {
        QWidget* w;
        QRect r;
        const char* text;
    } rows[] = {
        {d.cmdDir0, {4, 7, 37, 26}, "桌面"},      {d.cmdDir1, {42, 7, 61, 26}, "我的文档"},
        {d.cmdDirNew, {108, 7, 48, 26}, "新建"},  {d.Drive1, {4, 36, 152, 20}, nullptr},
        {d.Dir1, {4, 58, 152, 216}, nullptr},     {d.File1, {160, 8, 183, 266}, nullptr},
        {d.cmdOK, {347, 8, 87, 29}, "确定"},      {d.cmdCancel, {347, 40, 87, 31}, "取消"},
        {d.Frame1, {347, 160, 87, 114}, nullptr}, {d.Image1, {4, 17, 78, 90}, nullptr},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.w->geometry(), r.r) << r.w->objectName().toStdString();
        // Captions are compared only for push buttons that have a text in the row.
        if (auto* b = qobject_cast<QPushButton*>(r.w); b && r.text) {
            EXPECT_EQ(b->text(), QString::fromUtf8(r.text));
        }
    }
    EXPECT_EQ(d.Frame1->title(), QStringLiteral(" 预览 "));
    EXPECT_TRUE(d.cmdOK->isDefault());
    EXPECT_EQ(d.File1->selectionMode(), QAbstractItemView::ExtendedSelection);
}

} // namespace
