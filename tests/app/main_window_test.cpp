/*
 * Checks the main window that an AppFixture builds: its caption and version box, where named
 * controls stand and in which parent, their first states, colours and captions, the menus, the
 * skin menu, the border list read from the bk folder, how the status line cuts long texts, and the
 * exit command. Each test makes its own AppFixture, so nothing carries from one test to the next.
 * Controls and actions are found by object name with findChild, so renaming an object means
 * changing the tables here too.
 */
#include "app/picture_box.h"
#include "look/button_painter.h"
#include "look/skin_control.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

using mevotest::AppFixture;

namespace {

// Gathers a combo box's item texts in order, so that a whole list can be compared in one
// assertion; an empty combo gives an empty list.
QStringList comboTexts(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

TEST(MainWindow, CaptionCarriesTheVersion) {
    AppFixture f;
    EXPECT_EQ(f.window().windowTitle(), QStringLiteral("Mevo图片批处理3.4版"));
}

TEST(MainWindow, VersionBoxShowsCaptionMakerAndDate) {
    AppFixture f;
    f.window().mAbout->trigger();
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.dialogs.shown[0].kind, QStringLiteral("information"));
    // The version box joins its lines with CRLF. Splitting on "\r\n" must give five lines, two of
    // them blank, so a text joined with "\n" alone would come out as one line and fail the size
    // check.
    const QStringList lines = f.dialogs.shown[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Mevo图片批处理3.4版"));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("开发单位:")));
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_EQ(lines[4], QStringLiteral("发布日期:2009年2月8日"));
}

TEST(MainWindow, ControlsStandWhereTheLayoutPutsThem) {
    AppFixture f;
    auto& w = f.window();
    // name, left, top, width, height in pixels (twips / 15), parent's object name
    const struct {
        const char* name;
        int l, t, wd, h;
        const char* parent;
    } rows[] = {
        {"cmdAdds", 6, 29, 78, 31, "client"},
        {"cmdAdd", 88, 29, 60, 31, "client"},
        {"cmdClr", 5, 63, 78, 31, "client"},
        {"cmdDel", 88, 63, 60, 31, "client"},
        {"chkResize", 10, 33, 73, 14, "NiceContainr2"},
        {"txtW", 45, 54, 38, 18, "NiceContainr2"},
        {"txtH", 45, 76, 38, 18, "NiceContainr2"},
        {"cmbPos", 121, 30, 49, 20, "NiceContainr3"},
        {"cmbPosImg", 121, 52, 49, 20, "NiceContainr3"},
        {"cmbBK", 70, 74, 100, 20, "NiceContainr3"},
        {"cmbEncode", 46, 31, 42, 20, "NiceContainr4"},
        {"txtFileName", 64, 55, 44, 18, "NiceContainr4"},
        {"chkFtp", 12, 77, 154, 15, "NiceContainr4"},
        {"cmdODir", 520, 29, 75, 21, "client"},
        {"cmdDone", 612, 29, 88, 39, "client"},
        {"cmdStop", 612, 71, 88, 24, "client"},
        {"lstFile", 7, 14, 141, 362, "Frame1"},
        {"picImg", 6, 14, 543, 362, "Frame3"},
        {"txtPicTxt", 64, 380, 316, 19, "Frame3"},
        {"cmdShowReal", 632, 478, 73, 22, "client"},
        {"NiceContainr5", 602, 0, 108, 102, "client"},
    };
    // Each row is looked up by object name anywhere under the window. ASSERT_NE ends the whole
    // test at the first missing control, so later rows go unchecked until it is there.
    for (const auto& r : rows) {
        auto* c = w.findChild<QWidget*>(QLatin1String(r.name));
        ASSERT_NE(c, nullptr) << r.name;
        if (qobject_cast<QCheckBox*>(c)) {
            // A check box may be wider than laid out, to show its whole text.
            EXPECT_EQ(c->geometry().topLeft(), QPoint(r.l, r.t)) << r.name;
            EXPECT_EQ(c->height(), r.h) << r.name;
            EXPECT_GE(c->width(), r.wd) << r.name;
        } else {
            // Every other control must match its whole rectangle; for example, cmdAdd must be
            // exactly 60 by 31 at (88, 29) within its parent.
            EXPECT_EQ(c->geometry(), QRect(r.l, r.t, r.wd, r.h)) << r.name;
        }
        // Geometry is relative to the parent, so the parent's name is checked as well: the same
        // numbers under another container would put the control somewhere else on screen.
        EXPECT_EQ(c->parentWidget()->objectName(), QLatin1String(r.parent)) << r.name;
    }
    // The information bar's labels keep their places and widths and are as tall as their
    // text (the layout's 12 pixels cut descenders); the status line stays below them.
    const struct {
        const char* name;
        int l, wd;
    } bar[] = {{"lFile", 3, 109}, {"lOut", 435, 270}, {"lInfo", 0, 713}};
    for (const auto& r : bar) {
        auto* c = w.findChild<QLabel*>(QLatin1String(r.name));
        ASSERT_NE(c, nullptr) << r.name;
        EXPECT_EQ(c->x(), r.l) << r.name;
        EXPECT_EQ(c->width(), r.wd) << r.name;
        // The height is checked against the label's own font metrics rather than a fixed number,
        // so the check holds whatever font the test machine uses.
        EXPECT_GE(c->height(), c->fontMetrics().height()) << r.name;
    }
    // QRect::bottom() is top plus height minus one, so a y above it means the status line begins
    // below Frame7 and does not overlap it.
    EXPECT_GT(w.lInfo->y(), w.Frame7->geometry().bottom());
}

TEST(MainWindow, InitialStatesAndCaptions) {
    AppFixture f;
    auto& w = f.window();
    EXPECT_FALSE(w.cmdClr->isEnabled());
    EXPECT_FALSE(w.cmdDel->isEnabled());
    EXPECT_FALSE(w.cmdStop->isEnabled());
    EXPECT_FALSE(w.cmbPos->isEnabled());
    EXPECT_FALSE(w.cmbPosImg->isEnabled());
    EXPECT_TRUE(w.chkResize->isChecked());
    EXPECT_TRUE(w.chkRM->isChecked());
    EXPECT_TRUE(w.chkView->isChecked());
    EXPECT_FALSE(w.chkFtp->isChecked());
    EXPECT_TRUE(w.Check2->isChecked());
    EXPECT_FALSE(w.Check2->isEnabled());
    EXPECT_EQ(w.txtW->text(), QStringLiteral("600"));
    EXPECT_EQ(w.txtH->text(), QStringLiteral("0"));
    EXPECT_EQ(w.lFile->text(), QStringLiteral("待处理文件:0个"));
    EXPECT_EQ(w.lOut->text(), QStringLiteral("| 输出:") + f.programFolder() + QStringLiteral("/zp"));
    EXPECT_EQ(w.lstFile->selectionMode(), QAbstractItemView::ExtendedSelection);
    const QStringList positions = {QStringLiteral("右下"), QStringLiteral("左下"), QStringLiteral("左上"),
                                   QStringLiteral("右上"), QStringLiteral("居中"), QStringLiteral("自定义")};
    EXPECT_EQ(comboTexts(w.cmbPos), positions);
    EXPECT_EQ(comboTexts(w.cmbPosImg), positions);
    // An index of -1 means no position is chosen, even though all six entries are there.
    EXPECT_EQ(w.cmbPos->currentIndex(), -1);
    EXPECT_EQ(w.cmbPosImg->currentIndex(), -1);
    EXPECT_EQ(comboTexts(w.cmbEncode), (QStringList{QStringLiteral("JPG"), QStringLiteral("BMP")}));
    EXPECT_EQ(w.cmbEncode->currentIndex(), 0);
    EXPECT_TRUE(w.lInfo->text().startsWith(QStringLiteral("【提示】")));
    EXPECT_TRUE(w.imgM->isHidden());
    EXPECT_TRUE(w.lblPos->isHidden());
    // The image overlay starts at the picture box's origin and covers exactly its size.
    EXPECT_EQ(w.imgM->geometry(), QRect(QPoint(0, 0), w.picImg->size()));
    // the colour pass and the check-box colours of the load step
    EXPECT_EQ(w.Frame1->palette().color(QPalette::Window), QColor(224, 224, 224));
    EXPECT_EQ(w.chkInfoTxt->palette().color(QPalette::Window), QColor(232, 240, 251));
    EXPECT_EQ(w.chkRM->palette().color(QPalette::Window), QColor(224, 235, 251));
    EXPECT_EQ(w.chkFtp->palette().color(QPalette::Window), QColor(224, 235, 250));
    // The edit field's base colour must not be the frames' grey, so the colour pass may not paint
    // text fields like the frames.
    EXPECT_NE(w.txtW->palette().color(QPalette::Base), QColor(224, 224, 224));
    EXPECT_TRUE(mevo::hasButtonPainter(&w));
    // The window starts with skin 2, and the skin menu marks that entry.
    EXPECT_EQ(w.NiceForm1->skinNumber(), 2);
    EXPECT_TRUE(w.mSkin.value(2)->isChecked());
}

TEST(MainWindow, MenusHaveTheirCaptionsShortcutsAndStates) {
    AppFixture f;
    auto& w = f.window();
    const struct {
        const char* name;
        const char* caption;
        const char* shortcut;
        bool enabled;
    } rows[] = {
        {"mAddDir", "添加文件夹...", "Ctrl+A", true},
        {"mAddFile", "添加图片...", "Ctrl+F", true},
        {"mDelFile", "删除图片", "", false},
        {"mUndoDel", "取消删除", "", false},
        {"mClear", "全部清空", "Ctrl+C", false},
        {"mFChangeCode", "格式转换", "", true},
        {"mFBrows", "全屏浏览", "", true},
        {"mExit", "退    出", "Ctrl+Q", true},
        {"mSetTxt", "文字水印设置", "Ctrl+T", true},
        {"mSetImg", "图片水印设置", "Ctrl+P", true},
        {"mTODir", "输出文件夹设置", "", true},
        {"mTOption", "选项...", "Ctrl+O", true},
        {"mPO1", "复古(暗黄)", "", true},
        {"mPO2", "影楼(冷峻)", "", true},
        {"mOptMH", "图像模糊", "Ctrl+M", true},
        {"mSetFtp", "参数设置", "Ctrl+N", true},
        {"mNMySpace", "空间管理", "Ctrl+W", true},
        {"mNTaoBao", "去淘宝网", "", true},
        {"mNPP", "去拍拍网", "", true},
        {"mNYouA", "去有啊网", "", true},
        {"mNEQu", "去易趣网", "", true},
        {"mReadMe", "使用指南", "F2", true},
        {"mHWeb", "官方网站", "F3", true},
        {"mBBS", "交流论坛", "F4", true},
        {"mHNewVer", "检测新版本...", "F5", true},
        {"mAbout", "版本信息...", "F1", true},
        {"mDel", "删除图片", "", true},
        {"mUndoDelFile", "取消删除", "", false},
        {"mClr", "全部清空", "", true},
        {"mPRT(0)", "取消旋转", "Ctrl+Z", true},
        {"mPRT(6)", "垂直镜像", "", true},
        {"mPCR(0)", "取消调整", "Ctrl+L", true},
        {"mPCR(11)", "屏蔽蓝色分量", "", true},
    };
    // Names such as "mPRT(0)" are looked up exactly as written. An empty expected shortcut means
    // the action has no key sequence, since an empty QKeySequence prints as an empty string.
    for (const auto& r : rows) {
        auto* a = w.findChild<QAction*>(QString::fromUtf8(r.name));
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(r.caption)) << r.name;
        EXPECT_EQ(a->shortcut().toString(), QString::fromUtf8(r.shortcut)) << r.name;
        EXPECT_EQ(a->isEnabled(), r.enabled) << r.name;
    }
    // The top-level captions are compared with their & mnemonic markers included, in menu-bar
    // order.
    QStringList bar;
    for (QAction* a : w.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar,
              (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("设置(&T)"), QStringLiteral("效果(&P)"),
                           QStringLiteral("网络(&N)"), QStringLiteral("帮助(&H)")}));
    // submenu items are indexed from 0 with the separator counted
    ASSERT_EQ(w.mPRT.size(), 7);
    EXPECT_TRUE(w.mPRT[1]->isSeparator());
    EXPECT_EQ(w.mPRT[5]->text(), QStringLiteral("水平镜像"));
    ASSERT_EQ(w.mPCR.size(), 12);
    EXPECT_TRUE(w.mPCR[1]->isSeparator());
    EXPECT_EQ(w.mPCR[2]->text(), QStringLiteral("增强亮度"));
    EXPECT_EQ(w.mPCR[9]->text(), QStringLiteral("屏蔽红色分量"));
    // the list's pop-up menu is not in the menu bar
    EXPECT_FALSE(bar.contains(w.mLst->title()));
    // The keys are skin numbers, not positions: key 11, the fourth key, carries the caption 皮肤4.
    EXPECT_EQ(w.mSkin.keys(), (QList<int>{2, 5, 8, 11, 12, 13, 16}));
    EXPECT_EQ(w.mSkin.value(11)->text(), QStringLiteral("皮肤4"));
}

TEST(MainWindow, SkinMenuSelectsTheSkinAndMovesTheMark) {
    AppFixture f;
    auto& w = f.window();
    // After skin 11 is chosen, the loop requires that only its entry is checked, so choosing a
    // skin must clear the mark from every other entry.
    w.mSkin.value(11)->trigger();
    EXPECT_EQ(w.NiceForm1->skinNumber(), 11);
    for (auto it = w.mSkin.cbegin(); it != w.mSkin.cend(); ++it)
        EXPECT_EQ(it.value()->isChecked(), it.key() == 11) << it.key();
}

// Each case builds a fresh fixture. With Frame.PNG, a.png and notes.txt, the list must hold the
// two fixed entries around "Frame" and "a": suffixes are dropped, the .txt file is left out, the
// upper-case .PNG is accepted, and Frame comes before a.
TEST(MainWindow, BorderListComesFromTheBkFolder) {
    const struct {
        QStringList files;
        QStringList expected;
    } cases[] = {
        {{QStringLiteral("Frame.PNG"), QStringLiteral("a.png"), QStringLiteral("notes.txt")},
         {QStringLiteral("无边框"), QStringLiteral("Frame"), QStringLiteral("a"),
          QStringLiteral("下载更多边框...")}},
        {{}, {QStringLiteral("无边框"), QStringLiteral("下载更多边框...")}},
    };
    for (const auto& c : cases) {
        AppFixture f;
        for (const QString& name : c.files)
            f.temp.write(QStringLiteral("home/bk/") + name, "x");
        auto& w = f.window();
        EXPECT_EQ(comboTexts(w.cmbBK), c.expected);
        EXPECT_EQ(w.cmbBK->currentIndex(), 0);
        EXPECT_TRUE(f.state.BorderImagePath.isEmpty());
        EXPECT_TRUE(f.launcher.opened.isEmpty()); // filling the list opens no page
        if (c.files.isEmpty())
            continue;
        // the entry keeps the file's real name, whatever the case of its suffix
        w.cmbBK->setCurrentIndex(1);
        EXPECT_EQ(f.state.BorderImagePath, f.programFolder() + QStringLiteral("/bk/Frame.PNG"));
        EXPECT_TRUE(QFile::exists(f.state.BorderImagePath));
    }
}

TEST(MainWindow, MissingBkFolderLeavesTheTwoFixedEntries) {
    AppFixture f;
    QDir(f.programFolder() + QStringLiteral("/bk")).removeRecursively();
    EXPECT_EQ(comboTexts(f.window().cmbBK),
              (QStringList{QStringLiteral("无边框"), QStringLiteral("下载更多边框...")}));
}

// Texts of up to 120 characters stay as they are; 121 characters are all kept with "..." added;
// 300 characters are cut to their first 230, which are the c's, with "..." added.
TEST(MainWindow, ShowStatusCutsLongTexts) {
    AppFixture f;
    auto& w = f.window();
    const QString t120(120, QLatin1Char('a'));
    const QString t121(121, QLatin1Char('b'));
    const QString t300 = QString(230, QLatin1Char('c')) + QString(70, QLatin1Char('d'));
    w.ShowStatus(t120);
    EXPECT_EQ(w.lInfo->text(), t120);
    w.ShowStatus(t121);
    EXPECT_EQ(w.lInfo->text(), t121 + QStringLiteral("..."));
    w.ShowStatus(t300);
    EXPECT_EQ(w.lInfo->text(), QString(230, QLatin1Char('c')) + QStringLiteral("..."));
    // The limit counts characters: 120 wide characters of 图 stay uncut, even though they take more
    // bytes than 120 Latin letters.
    const QString chinese(120, QChar(0x56fe)); // 120 characters of 图: not cut
    w.ShowStatus(chinese);
    EXPECT_EQ(w.lInfo->text(), chinese);
}

TEST(MainWindow, ExitClosesTheWindow) {
    AppFixture f;
    auto& w = f.window();
    w.show();
    ASSERT_TRUE(w.isVisible());
    // Exit hides the window, and it also takes the button painter off it.
    w.mExit->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(mevo::hasButtonPainter(&w));
}

} // namespace
