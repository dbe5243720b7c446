/*
 * Tests the main window's preview pane using real picture files. It covers how a selected entry is
 * processed and placed in its fitted rectangle, and what an unreadable or missing file does to the
 * pane and to the shared state. It also covers how rotation, the live-preview switch and refreshes
 * change what is made, how keys and wheel turns step through the list, and how the full-screen
 * viewer is guarded and fed. A selection or refresh is followed by waitForPreview, because the
 * picture is made and shown asynchronously; openViewer is replaced by a lambda that records its
 * calls.
 */
#include "preview/display_fit.h"
#include "preview_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>

namespace mevotest {
namespace {

// The status text expected for any entry that cannot be shown.
const QString kCannotShow = QStringLiteral("【错误提示】当前的图片不能被正确显示或是不可识别的图片格式。");

using PreviewPane = PreviewFixture;

// wide.png at 1600 x 800 fits as 543 x 271.5 at top 45.25, which rounds to 0, 45, 543, 272 on
// screen; box.png at 1200 x 800 has the pane's own aspect and fills it.
TEST_F(PreviewPane, SelectionShowsTheProcessedPictureInItsFittedRectangle) {
    const QString wide = picture(QStringLiteral("wide.png"), quadrantImage(1600, 800));
    const QString boxLike = picture(QStringLiteral("box.png"), quadrantImage(1200, 800));
    fillList({wide, boxLike});
    list().setCaption(1, QStringLiteral("第二张"));

    select(0);
    // The expected line is built from the file's real size on disk, because the size of the saved
    // PNG is not known in advance.
    EXPECT_EQ(statusText(), mevo::pictureInfoText(wide, {1600, 800}, QFileInfo(wide).size()));
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_EQ(pane()->geometry(), QRect(0, 45, 543, 272));
    // Made at the displayed width, not at the output width of 600.
    EXPECT_EQ(shown().size(), QSize(543, 272));
    EXPECT_EQ(window().WorkSurface.size(), QSize(543, 272));
    EXPECT_EQ(app.state.CurrentImagePath, wide);
    EXPECT_EQ(window().txtW->text(), QStringLiteral("600")); // the user's width is untouched

    select(1);
    EXPECT_EQ(pane()->geometry(), QRect(0, 0, 543, 362));
    EXPECT_EQ(shown().size(), QSize(543, 362));
    // Selecting row 1 fills the caption box with that entry's caption.
    EXPECT_EQ(window().txtPicTxt->text(), QStringLiteral("第二张"));
    EXPECT_FALSE(app.state.HadErrors);
}

// A text file named .jpg and a path with no file fail in the same way: the pane is hidden and
// emptied, but CurrentImagePath and the caption box keep the last good entry, and the error log
// gains nothing.
TEST_F(PreviewPane, AnUnreadableEntryEmptiesThePaneAndKeepsWhatWasShownBefore) {
    const QString good = picture(QStringLiteral("good.png"), solidImage(300, 200, Qt::darkGreen));
    const QString broken = app.temp.write(QStringLiteral("broken.jpg"), "this is text, not a picture");
    const QString missing = app.temp.file(QStringLiteral("gone.png"));
    fillList({good, broken, missing});
    list().setCaption(0, QStringLiteral("好"));
    select(0);
    const QString logBefore = app.state.ErrorLogText;

    for (int row : {1, 2}) {
        select(row);
        EXPECT_EQ(statusText(), kCannotShow) << row;
        EXPECT_TRUE(pane()->isHidden()) << row;
        EXPECT_TRUE(pane()->pixmap().isNull()) << row;
        EXPECT_FALSE(preview().hasPicture()) << row;
        EXPECT_EQ(app.state.CurrentImagePath, good) << row;
        EXPECT_EQ(window().txtPicTxt->text(), QStringLiteral("好")) << row;
    }
    EXPECT_EQ(app.state.ErrorLogText, logBefore);
}

TEST_F(PreviewPane, WithARotationTheOutputWidthIsTurnedAndTheRectangleFollowsIt) {
    fillList({picture(QStringLiteral("p.png"), quadrantImage(1200, 800))});
    // The state is set directly, without the menu, before the first selection, which then uses it.
    app.state.RotateMode = 2;
    select(0);
    // 600 x 400 turned to 400 x 600, shown 241.33 x 362.
    EXPECT_EQ(shown().size(), QSize(400, 600));
    EXPECT_EQ(pane()->geometry(), QRect(151, 0, 241, 362));
    // The red top-left quadrant of the source is now top right.
    EXPECT_GT(shareOf(shown(), QRect(300, 50, 50, 50), Qt::red), 0.9);

    // A refresh makes the picture at the shown size; the rectangle keeps its size however
    // often the preview is refreshed.
    for (int i = 0; i < 3; ++i) {
        preview().ReDrawPic();
        waitForPreview();
        EXPECT_EQ(shown().height(), 362) << i;
        // Checked on three refreshes so that repeated refreshes are seen to leave the rectangle at
        // 241.33 x 362.
        EXPECT_NEAR(preview().displayRect().width(), 241.33, 0.5) << i;
        EXPECT_NEAR(preview().displayRect().height(), 362, 0.5) << i;
    }
}

TEST_F(PreviewPane, LivePreviewOffShowsThePictureAsItIsUntilOnAndRefreshed) {
    fillList({picture(QStringLiteral("p.png"), quadrantImage(1200, 800))});
    app.state.ColorMode = 9; // red removed: the red quadrant turns black when processed

    // The click turns the live preview off; the entry is then shown unprocessed at the full pane
    // size, so the red quadrant stays red.
    QTest::mouseClick(window().chkView, Qt::LeftButton);
    EXPECT_TRUE(window().PreviewOff);
    select(0);
    EXPECT_TRUE(statusText().startsWith(QStringLiteral("【图片信息】文件名:p.png")));
    EXPECT_EQ(pane()->geometry(), QRect(0, 0, 543, 362));
    EXPECT_GT(shareOf(shown(), QRect(0, 0, shown().width() / 4, shown().height() / 4), Qt::red), 0.9);
    EXPECT_TRUE(window().WorkSurface.isNull()); // the pipeline did not run

    // Refreshing does nothing while the switch is off.
    preview().ReDrawPic();
    // With the switch off, ReDrawPic starts nothing, so the preview is idle at once.
    EXPECT_TRUE(preview().isIdle());

    QTest::mouseClick(window().chkView, Qt::LeftButton);
    EXPECT_FALSE(window().PreviewOff);
    // Once the switch is back on, a refresh runs the processing and the red quadrant turns black.
    preview().ReDrawPic();
    waitForPreview();
    EXPECT_GT(shareOf(shown(), QRect(0, 0, 100, 80), Qt::black), 0.9);
}

// clearList leaves no current entry, so a refresh makes nothing; the pixmap's cache key, its
// visibility and the log stay the same.
TEST_F(PreviewPane, RefreshWithoutASelectedEntryChangesNothing) {
    preview().ReDrawPic();
    EXPECT_TRUE(preview().isIdle());
    EXPECT_TRUE(pane()->isHidden());

    fillList({picture(QStringLiteral("p.png"), solidImage(300, 200, Qt::darkBlue))});
    select(0);
    const qint64 key = pane()->pixmap().cacheKey();
    const QString log = app.state.ErrorLogText;
    list().clearList();
    preview().ReDrawPic();
    waitForPreview();
    // The pane keeps its last picture; nothing was made, nothing recorded.
    EXPECT_EQ(pane()->pixmap().cacheKey(), key);
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_EQ(app.state.ErrorLogText, log);
}

TEST_F(PreviewPane, ArrowKeysStepThroughTheListAndBeepAtTheEnds) {
    // Keys go to the preview box; on an empty list Down beeps once, counted by the fixture's
    // beeper.
    QWidget* box = window().picImg;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down); // empty list
    EXPECT_EQ(app.beeper.count, 1);

    fillList({picture(QStringLiteral("a.png"), solidImage(40, 30, Qt::red)),
              picture(QStringLiteral("b.png"), solidImage(40, 30, Qt::green)),
              picture(QStringLiteral("c.png"), solidImage(40, 30, Qt::blue))});
    app.beeper.count = 0;
    // With nothing selected, Left and Up beep, and Right and Down pick row 0; Up beeps at row 0
    // and Down at row 2; other keys such as A do nothing.
    const struct {
        Qt::Key key;
        int row;   // current entry afterwards
        int beeps; // beeps so far
    } steps[] = {
        {Qt::Key_Left, -1, 1}, // nothing selected: Left and Up beep
        {Qt::Key_Right, 0, 1}, // Right and Down select the first entry
        {Qt::Key_Up, 0, 2},    {Qt::Key_Down, 1, 2}, {Qt::Key_Right, 2, 2},
        {Qt::Key_Down, 2, 3},  {Qt::Key_Left, 1, 3}, {Qt::Key_A, 1, 3},
    };
    for (const auto& s : steps) {
        QTest::keyClick(box, s.key);
        EXPECT_EQ(list().currentRow(), s.row) << s.key;
        EXPECT_EQ(app.beeper.count, s.beeps) << s.key;
    }
    waitForPreview();
    // Row 1 is current at the end, so the green picture b is shown.
    EXPECT_GT(shareOf(shown(), shown().rect(), Qt::green), 0.9);
    EXPECT_TRUE(statusText().contains(QStringLiteral("文件名:b.png")));
}

TEST_F(PreviewPane, WheelNotchesStepOtherVerticalTurnsAreSwallowedSidewaysOnesPassOn) {
    fillList({picture(QStringLiteral("a.png"), solidImage(400, 300, Qt::red)),
              picture(QStringLiteral("b.png"), solidImage(400, 300, Qt::green)),
              picture(QStringLiteral("c.png"), solidImage(400, 300, Qt::blue))});
    select(1);
    // Whether the wheel reached the box's own handling: a widget with no use for a wheel
    // ignores it (so that its parents may scroll), while the filter keeps what it consumes.
    const auto passedOn = [this](QPoint delta, Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
        // A wheel over the picture reaches the preview box, which the picture does not take it from.
        QWidget* box = window().picImg;
        const QPointF at(20, 20);
        // A hand-made wheel event with an empty pixel delta and the given angle delta, sent
        // straight to picImg; whether it ends up accepted tells if the box kept it.
        QWheelEvent e(at, box->mapToGlobal(at), QPoint(), delta, buttons, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &e);
        return !e.isAccepted();
    };
    // Only a plain vertical delta of exactly 120 steps a row (-120 down, 120 up); with a modifier,
    // a held button, half a notch or two notches the row stays but the event is still consumed.
    // Sideways and zero deltas are left unaccepted.
    const struct {
        const char* label;
        QPoint delta;
        Qt::KeyboardModifiers mods;
        Qt::MouseButtons buttons;
        int row;
        bool passedOn;
    } cases[] = {
        {"notch towards the user", {0, -120}, Qt::NoModifier, Qt::NoButton, 2, false},
        {"again, at the end", {0, -120}, Qt::NoModifier, Qt::NoButton, 2, false},
        {"notch away", {0, 120}, Qt::NoModifier, Qt::NoButton, 1, false},
        {"with Ctrl", {0, 120}, Qt::ControlModifier, Qt::NoButton, 1, false},
        {"with Shift", {0, -120}, Qt::ShiftModifier, Qt::NoButton, 1, false},
        {"with a button held", {0, 120}, Qt::NoModifier, Qt::LeftButton, 1, false},
        {"a fine wheel's delta", {0, -60}, Qt::NoModifier, Qt::NoButton, 1, false},
        {"two notches at once", {0, 240}, Qt::NoModifier, Qt::NoButton, 1, false},
        {"sideways, right", {120, 0}, Qt::NoModifier, Qt::NoButton, 1, true},
        {"sideways, left", {-120, 0}, Qt::NoModifier, Qt::NoButton, 1, true},
        {"sideways with Shift", {-120, 0}, Qt::ShiftModifier, Qt::NoButton, 1, true},
        {"a touchpad's end of scrolling", {0, 0}, Qt::NoModifier, Qt::NoButton, 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(passedOn(c.delta, c.mods, c.buttons), c.passedOn) << c.label;
        EXPECT_EQ(list().currentRow(), c.row) << c.label;
    }
    EXPECT_EQ(app.beeper.count, 1); // the second notch down, on the last entry
}

// Each entry has its own hue, 30 degrees apart, so the final picture can be picked out by colour.
TEST_F(PreviewPane, SteppingFastShowsOnlyTheEntryReachedLast) {
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths << picture(QStringLiteral("p%1.jpg").arg(i),
                         solidImage(1600, 1200, QColor::fromHsv(i * 30, 255, 255)));
    fillList(paths);
    QSignalSpy shownSpy(&preview(), &mevo::PreviewController::previewShown);
    window().picImg->setFocus();
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(window().picImg, Qt::Key_Down);
    EXPECT_EQ(list().currentRow(), 11);
    waitForPreview();
    // The pictures stepped over were never made or were dropped: one picture reached the pane.
    EXPECT_EQ(shownSpy.count(), 1);
    const QColor last = QColor::fromHsv(11 * 30, 255, 255);
    EXPECT_GT(shareOf(shown(), QRect(200, 150, 100, 60), last), 0.9);
    EXPECT_TRUE(statusText().contains(QStringLiteral("文件名:p11.jpg")));
}

// With both size boxes at 0, one error dialog is shown, and the focus returns to the width box
// with its text selected; the viewer is never opened.
TEST_F(PreviewPane, FullScreenPreviewRefusesTwoZeroSizesAndAnEmptyPane) {
    int opened = 0;
    preview().openViewer = [&](bool) { ++opened; };
    window().txtW->setText(QStringLiteral("0"));
    window().txtH->setText(QStringLiteral("0"));
    QTest::mouseClick(window().cmdShowReal, Qt::LeftButton);
    ASSERT_EQ(app.dialogs.shown.size(), 1);
    EXPECT_EQ(app.dialogs.shown[0].kind, QStringLiteral("error"));
    EXPECT_EQ(app.dialogs.shown[0].text, QStringLiteral("图片尺寸不能同时为0！"));
    EXPECT_TRUE(window().txtW->hasFocus());
    EXPECT_EQ(window().txtW->selectedText(), QStringLiteral("0"));

    // One box "0" is fine; then the empty pane is what stops it.
    window().txtW->setText(QStringLiteral("600"));
    QTest::mouseClick(window().cmdShowReal, Qt::LeftButton);
    EXPECT_EQ(app.dialogs.shown.size(), 1);
    // No second dialog: the empty pane is reported in the status line instead.
    EXPECT_EQ(statusText(), QStringLiteral("【操作错误】没有可预览的图片。"));
    EXPECT_EQ(opened, 0);
}

// The output picture is written to a temporary file inside the program folder, handed to the
// viewer, and removed once the viewer call returns.
TEST_F(PreviewPane, FullScreenPreviewHandsTheOutputPictureToTheViewerAndCleansUp) {
    fillList({picture(QStringLiteral("p.png"), quadrantImage(1200, 800))});
    select(0);
    const QString temp = preview().tempPicturePath();
    EXPECT_TRUE(temp.startsWith(app.programFolder()));
    struct Seen {
        bool modal = false;
        int source = -1;
        QSize picture;
    };
    QList<Seen> seen;
    preview().openViewer = [&](bool modal) {
        // The lambda runs where the viewer would be open, so it records ViewerSource and the
        // temporary file's size as they are at that moment.
        seen.append({modal, app.state.ViewerSource, QImage(temp).size()});
    };

    // The button, and Enter in the preview box.
    QTest::mouseClick(window().cmdShowReal, Qt::LeftButton);
    window().picImg->setFocus();
    QTest::keyClick(window().picImg, Qt::Key_Return);
    ASSERT_EQ(seen.size(), 2);
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.modal);
        EXPECT_EQ(s.source, 1);
        EXPECT_EQ(s.picture, QSize(600, 400)); // the output size
    }
    // By the time the calls return, the temporary file has been deleted.
    EXPECT_FALSE(QFile::exists(temp));
    waitForPreview();
    EXPECT_EQ(shown().size(), QSize(543, 362)); // back at the pane's size
}

// With an empty list, browsing writes a status error and opens nothing; with one entry it opens
// the viewer non-modally and resets ViewerSource from 1 to 0.
TEST_F(PreviewPane, FullScreenBrowseNeedsAList) {
    QList<bool> modes;
    preview().openViewer = [&](bool modal) { modes.append(modal); };
    window().mFBrows->trigger();
    EXPECT_EQ(statusText(), QStringLiteral("【操作错误】当前没有图片可以浏览。"));
    EXPECT_TRUE(modes.isEmpty());

    fillList({picture(QStringLiteral("p.png"), solidImage(40, 30, Qt::red))});
    app.state.ViewerSource = 1;
    window().mFBrows->trigger();
    EXPECT_EQ(modes, QList<bool>{false});
    EXPECT_EQ(app.state.ViewerSource, 0);
}

} // namespace
} // namespace mevotest
