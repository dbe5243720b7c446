/*
 * Drives the full-screen viewer through the main window's own commands, keys, wheel and mouse on a
 * 1024 x 768 offscreen screen. The tests cover fitting and own-size display, panning, stepping
 * through the list with beeps at its ends, reloading a changed file that was read ahead, the
 * slideshow and its screen-saver hold, each way of closing and its removal of the temporary
 * bitmap, modal and non-modal opening, the processed full-screen preview, and copying. Each test
 * fills the list, selects a row, opens the viewer, and closes it again.
 */
#include "engine/engine_test_util.h"
#include "viewer_fixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QSignalSpy>
#include <QTimer>

namespace mevotest {
namespace {

using Viewer = ViewerFixture;

// Geometry is compared as text so that a failure prints the rectangle in readable form.
QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The fit cases on a 1024 x 768 screen, one picture of each format: fitted when it opens,
// then at its own size, then fitted again.
TEST_F(Viewer, OpensFullScreenWithEachPictureFittedOrAtItsOwnSize) {
    struct Case {
        QString name;
        QSize size;
        QRect fitted;
        bool fitMarked; // "适合屏幕" marked, else "原始大小"
        QRect actual;
    };
    // The fitted rectangles match the layout test. At own size the picture is centred only on an
    // axis where it is smaller: 500 wide gives x = (1024 - 500) / 2 = 262, and 1536 tall gives y =
    // 0.
    const Case cases[] = {
        {QStringLiteral("800x600.jpg"), {800, 600}, {112, 84, 800, 600}, false, {112, 84, 800, 600}},
        {QStringLiteral("2048x768.png"), {2048, 768}, {0, 192, 1024, 384}, true, {0, 0, 2048, 768}},
        {QStringLiteral("500x1536.bmp"), {500, 1536}, {387, 0, 250, 768}, true, {262, 0, 500, 1536}},
        // Stored 1536 x 500, shown turned a quarter clockwise as its EXIF orientation says.
        {QStringLiteral("turned.jpg"), {500, 1536}, {387, 0, 250, 768}, true, {262, 0, 500, 1536}},
    };
    QStringList paths;
    for (const Case& c : cases)
        paths << picture(c.name, quadrantImage(c.size.width(), c.size.height()));
    {
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        // The picture is stored turned a quarter anticlockwise and tagged with EXIF orientation 6,
        // so the viewer must turn it back to 500 x 1536 to match the expected layout.
        ASSERT_TRUE(quadrantImage(500, 1536).transformed(QTransform().rotate(-90)).save(&jpeg, "JPEG", 95));
        app.temp.write(QStringLiteral("turned.jpg"), enginetest::withExifOrientation(jpeg.data(), 6));
    }
    fillList(paths);

    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        // Rows follow the order of the cases, so row i holds case i.
        select(i);
        mevo::frmPic* v = browse();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->geometry(), QRect(0, 0, 1024, 768));
        EXPECT_TRUE(v->isFullScreen());
        EXPECT_TRUE(v->Image1->isVisible());
        EXPECT_EQ(describe(v->Image1->geometry()), describe(c.fitted));
        // Loaded at the size it is shown, not decoded whole and scaled on every paint.
        EXPECT_EQ(v->Image1->image().size(), c.fitted.size());
        EXPECT_EQ(v->mImgSA->isChecked(), c.fitMarked);
        EXPECT_EQ(v->mImgSB->isChecked(), !c.fitMarked);
        // The top-left quadrant is red wherever the picture is.
        const QImage screen = v->grab().toImage();
        // The checked area is the top-left quadrant of the shown picture, shrunk by 4 pixels at
        // its outer edges, so blur from scaling at the border does not lower the share of red.
        EXPECT_GT(
            shareOf(screen, c.fitted.adjusted(4, 4, -c.fitted.width() / 2, -c.fitted.height() / 2), Qt::red),
            0.95);
        // Only when the picture leaves a band at the left is the corner pixel expected to show the
        // black background.
        if (c.fitted.left() > 0) {
            EXPECT_EQ(screen.pixelColor(0, 0), QColor(Qt::black));
        }

        // mImgSB is the own-size command; after it, the loaded image has the file's full size
        // instead of the fitted size.
        v->mImgSB->trigger();
        EXPECT_EQ(describe(v->Image1->geometry()), describe(c.actual));
        EXPECT_EQ(v->Image1->image().size(), c.size);
        EXPECT_FALSE(v->mImgSA->isChecked());
        EXPECT_TRUE(v->mImgSB->isChecked());

        // Back to fitted: the marks return to their state on opening, so a picture that fits
        // without shrinking still marks own size.
        v->mImgSA->trigger();
        EXPECT_EQ(describe(v->Image1->geometry()), describe(c.fitted));
        EXPECT_EQ(v->mImgSA->isChecked(), c.fitMarked);
        closeViewer();
    }
}

TEST_F(Viewer, PansOnlyAtItsOwnSizeAndOnlyAlongTheAxisOnWhichThePictureIsLarger) {
    fillList({picture(QStringLiteral("wide.png"), quadrantImage(2048, 600)),
              picture(QStringLiteral("small.png"), quadrantImage(400, 300))});
    select(0);
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);
    const QRect fitted = v->Image1->geometry();
    drag(v, {-200, 0}); // fitted: the press does not arm panning
    EXPECT_EQ(v->Image1->geometry(), fitted);

    v->mImgSB->trigger();
    // At own size, 2048 x 600 sits at x = 0 because it is wider than the screen, and at y = (768 -
    // 600) / 2 = 84.
    EXPECT_EQ(v->Image1->pos(), QPoint(0, 84));
    drag(v, {40, 0}); // the left edge is on the screen's: not further right
    EXPECT_EQ(v->Image1->pos(), QPoint(0, 84));
    drag(v, {-300, 25}); // across only
    EXPECT_EQ(v->Image1->pos(), QPoint(-300, 84));
    drag(v, {-900, 0}, 3); // -600, -900, then -1200: the last step is not cut at the edge
    EXPECT_EQ(v->Image1->pos(), QPoint(-1200, 84));
    drag(v, {-50, 0});
    // The right edge is now at -1200 + 2048 = 848, already on the screen, so a further drag to the
    // left is refused.
    EXPECT_EQ(v->Image1->pos(), QPoint(-1200, 84));
    drag(v, {100, 0});
    // A drag to the right is still allowed because the left edge is off the screen.
    EXPECT_EQ(v->Image1->pos(), QPoint(-1100, 84));
    // Moving without the button held does nothing.
    mouse(v->Image1, QEvent::MouseMove, Qt::NoButton, {50, 50}, Qt::NoButton);
    EXPECT_EQ(v->Image1->pos(), QPoint(-1100, 84));
    EXPECT_EQ(v->Image1->cursor().shape(), Qt::ArrowCursor);

    // A picture smaller than the screen is centred and stays there.
    key(v, Qt::Key_Down);
    v->mImgSB->trigger();
    // (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234.
    EXPECT_EQ(v->Image1->geometry(), QRect(312, 234, 400, 300));
    drag(v, {-100, -100});
    EXPECT_EQ(v->Image1->geometry(), QRect(312, 234, 400, 300));
    closeViewer();
}

// The arrow keys and the wheel step through the list, which the main window follows; a
// picture that cannot be loaded leaves the screen empty and the step goes on.
TEST_F(Viewer, KeysAndWheelStepThroughTheListAndBeepAtItsEnds) {
    const QString red = picture(QStringLiteral("red.png"), solidImage(1200, 900, Qt::red));
    const QString broken = app.temp.write(QStringLiteral("broken.jpg"), "not a picture");
    const QString blue = picture(QStringLiteral("blue.bmp"), solidImage(300, 200, Qt::blue));
    fillList({red, broken, blue});
    select(0);
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);

    key(v, Qt::Key_Up);
    // Up on the first row beeps and stays on row 0.
    EXPECT_EQ(app.beeper.count, 1);
    EXPECT_EQ(list().currentRow(), 0);
    EXPECT_EQ(v->shownPath(), red);

    key(v, Qt::Key_Right);
    EXPECT_EQ(list().currentRow(), 1);
    // broken.jpg cannot be decoded: the picture widget is hidden and no path counts as shown, but
    // the row still moves.
    EXPECT_TRUE(v->Image1->isHidden());
    EXPECT_TRUE(v->shownPath().isEmpty());

    wheel(v, -120); // towards the user: the next one
    EXPECT_EQ(list().currentRow(), 2);
    EXPECT_TRUE(v->Image1->isVisible());
    // 300 x 200 centred: (1024 - 300) / 2 = 362 and (768 - 200) / 2 = 284.
    EXPECT_EQ(v->Image1->geometry(), QRect(362, 284, 300, 200));
    // The main window's preview follows the list asynchronously; once it has caught up, the
    // selected path is the state's current image.
    waitForPreview();
    EXPECT_EQ(app.state.CurrentImagePath, blue);
    EXPECT_TRUE(window().imgM->isVisible());

    key(v, Qt::Key_Down);
    wheel(v->Image1, -120);
    // Down and a wheel step past the last row each beep, which makes 1 + 2 = 3.
    EXPECT_EQ(app.beeper.count, 3);
    EXPECT_EQ(list().currentRow(), 2);

    // The wheel away from the user and the Left key both step back, from row 2 to 1 to 0, with no
    // beep.
    wheel(v->Image1, 120);
    key(v, Qt::Key_Left);
    EXPECT_EQ(list().currentRow(), 0);
    EXPECT_EQ(v->shownPath(), red);
    EXPECT_EQ(app.beeper.count, 3);
    closeViewer();
}

// A picture read ahead is read again when its file changed since.
TEST_F(Viewer, SteppingShowsTheFileAsItIsNowEvenWhenItWasReadAhead) {
    const QString first = picture(QStringLiteral("a.png"), solidImage(400, 300, Qt::red));
    const QString second = picture(QStringLiteral("b.png"), solidImage(400, 300, Qt::green));
    fillList({first, second});
    select(0);
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);
    // The test waits until read-ahead has finished before rewriting b.png, so that b.png has
    // surely been read ahead and then changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewers().readAhead().isIdle(); }, 5000));
    // A different size and colour make any stale copy from read-ahead visible.
    ASSERT_TRUE(savePicture(solidImage(500, 300, Qt::blue), second));

    key(v, Qt::Key_Down);
    EXPECT_EQ(v->Image1->image().size(), QSize(500, 300));
    EXPECT_EQ(v->Image1->image().pixelColor(10, 10), QColor(Qt::blue));
    closeViewer();
}

// Stands in for the desktop's screen saver on the private session bus of the tests.
class ScreenSaverPeer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
public slots:
    // Records the application name and returns the fixed cookie 7, so the test can check that
    // UnInhibit hands the same value back.
    uint Inhibit(const QString& application, const QString&) {
        calls << QStringLiteral("Inhibit ") + application;
        return 7;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

TEST_F(Viewer, SlideshowGoesThroughTheListFromWhereTheLastOneStopped) {
    const QString red = picture(QStringLiteral("red.png"), solidImage(400, 300, Qt::red));
    const QString green = picture(QStringLiteral("green.jpg"), solidImage(400, 300, Qt::green));
    const QString broken = app.temp.write(QStringLiteral("broken.png"), "not a picture");
    fillList({red, green, broken});
    select(1);
    // iSlideTime is in seconds: 60 gives a timer interval of 60000 ms.
    app.state.iSlideTime = 60;
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->mSLD->isEnabled());
    EXPECT_FALSE(v->mSLD->isChecked());

    v->mSLD->trigger();
    EXPECT_TRUE(v->slideshowRunning());
    EXPECT_TRUE(v->mSLD->isChecked());
    EXPECT_EQ(v->Timer1.interval(), 60000);

    // Ticks are driven by calling Timer1_Timer directly. The slideshow's position starts at row 0
    // rather than at the selected row 1, shows an empty screen for the broken file, and wraps
    // after the third entry.
    const QStringList expected = {red, green, QString(), red};
    for (const QString& path : expected) {
        v->Timer1_Timer();
        EXPECT_EQ(v->shownPath(), path);
        EXPECT_EQ(v->Image1->isVisible(), !path.isEmpty());
    }
    EXPECT_EQ(list().currentRow(), 1); // the slideshow leaves the list alone
    // The keys keep working while it runs.
    key(v, Qt::Key_Right);
    EXPECT_EQ(list().currentRow(), 2);

    v->mSLD->trigger();
    EXPECT_FALSE(v->slideshowRunning());
    EXPECT_FALSE(v->mSLD->isChecked());
    closeViewer();

    // A new viewer continues the counter of the closed one: four ticks were shown and 4 mod 3 = 1,
    // so green comes next.
    v = browse();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->mSLD->isChecked());
    v->mSLD->trigger();
    v->Timer1_Timer();
    EXPECT_EQ(v->shownPath(), green);

    // The 16-bit position starts again at 0 instead of going negative.
    viewers().setSlideCounter(32767);
    v->Timer1_Timer(); // 32767 mod 3 = 1
    EXPECT_EQ(v->shownPath(), green);
    // After the tick at 32767 the counter is back at 0, so the next tick shows row 0.
    EXPECT_EQ(viewers().slideCounter(), 0);
    v->Timer1_Timer();
    EXPECT_EQ(v->shownPath(), red);
    closeViewer();
}

TEST_F(Viewer, SlideshowStopsWhenTheListHasBeenEmptiedBehindIt) {
    fillList({picture(QStringLiteral("a.png"), solidImage(400, 300, Qt::red))});
    select(0);
    // One second, so that a real tick of the timer arrives within the 3-second wait below.
    app.state.iSlideTime = 1;
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);
    v->mSLD->trigger();
    EXPECT_EQ(v->Timer1.interval(), 1000);
    // The list is emptied while the slideshow runs; the next tick must stop the slideshow instead
    // of stepping.
    list().model().clearAll();
    // A real tick of the timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->slideshowRunning(); }, 3000));
    EXPECT_FALSE(v->mSLD->isChecked());
    EXPECT_EQ(v->shownPath(), app.state.CurrentImagePath); // the last picture stays
    closeViewer();
}

TEST_F(Viewer, ARunningSlideshowHoldsTheScreenSaverOff) {
    // The test is skipped outside the private session bus, because registering the screen-saver
    // service there would take a name that a real desktop session owns.
    if (!QDBusConnection::sessionBus().isConnected() || qEnvironmentVariableIsEmpty("MEVO_PRIVATE_SESSION"))
        GTEST_SKIP() << "needs the private session bus of with-desktop-session.sh";
    ScreenSaverPeer peer;
    // A separate connection named "peer" owns the service, so the viewer's calls arrive over the
    // bus as they would from another process.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("peer"));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &peer,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    fillList({picture(QStringLiteral("a.png"), solidImage(400, 300, Qt::red))});
    select(0);
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);
    v->mSLD->trigger();
    // The hold is taken asynchronously, so the test waits for it before stopping the slideshow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewers().screenSaver().isHeld(); }, 5000));
    v->mSLD->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.calls.size() == 2; }, 5000));
    // The 7 that UnInhibit receives is the cookie that the peer's Inhibit returned.
    EXPECT_EQ(peer.calls, QStringList({QStringLiteral("Inhibit mevobatch"), QStringLiteral("UnInhibit 7")}));

    // Closing the viewer ends the slideshow and the hold with it.
    v->mSLD->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewers().screenSaver().isHeld(); }, 5000));
    closeViewer();
    // Calls 3 and 4 are the second Inhibit and the UnInhibit that closing the viewer sends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.calls.size() == 4; }, 5000));
    EXPECT_EQ(peer.calls.last(), QStringLiteral("UnInhibit 7"));

    // Releasing the service name and the connection keeps later tests from reaching this peer.
    bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("peer"));
}

// Every way of closing deletes the processed preview's bitmap, also while browsing, and
// lets the main window redraw its preview.
TEST_F(Viewer, EveryWayOfClosingDeletesTheTemporaryBitmapAndRedrawsThePreview) {
    struct Way {
        const char* name;
        std::function<void(mevo::frmPic*)> close;
    };
    const Way ways[] = {
        {"Enter", [](mevo::frmPic* v) { key(v, Qt::Key_Return); }},
        {"Esc", [](mevo::frmPic* v) { key(v, Qt::Key_Escape); }},
        {"menu", [](mevo::frmPic* v) { v->mImgClose->trigger(); }},
        {"double-click on the picture",
         [](mevo::frmPic* v) {
             mouse(v->Image1, QEvent::MouseButtonDblClick, Qt::LeftButton, {5, 5}, Qt::LeftButton);
         }},
        {"double-click on the background",
         [](mevo::frmPic* v) {
             mouse(v, QEvent::MouseButtonDblClick, Qt::LeftButton, {3, 3}, Qt::LeftButton);
         }},
    };
    fillList({picture(QStringLiteral("a.png"), quadrantImage(800, 600))});
    select(0);
    // A small bitmap is saved at this path before each way of closing, so each way's deletion of
    // it is checked on its own.
    const QString temp = app.programFolder() + QStringLiteral("/R8temp.bmp");
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(savePicture(solidImage(10, 10, Qt::white), temp));
        mevo::frmPic* v = browse();
        ASSERT_NE(v, nullptr);
        waitForPreview();
        // The spy is created before closing so that the redraw the close causes is counted.
        QSignalSpy redrawn(&preview(), &mevo::PreviewController::previewShown);
        way.close(v);
        // Deferred deletions are flushed so that the closed viewer is gone when viewer() is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(viewer(), nullptr);
        EXPECT_FALSE(QFile::exists(temp));
        EXPECT_TRUE(QTest::qWaitFor([&] { return redrawn.count() > 0; }, 5000));
    }
}

TEST_F(Viewer, APictureThatCannotBeLoadedClosesTheViewerBeforeItIsShown) {
    const QString path = picture(QStringLiteral("gone.png"), solidImage(400, 300, Qt::red));
    fillList({path});
    select(0);
    // The file is removed after it is listed, so opening the viewer finds nothing to load.
    QFile::remove(path);
    const QString temp = app.programFolder() + QStringLiteral("/R8temp.bmp");
    ASSERT_TRUE(savePicture(solidImage(10, 10, Qt::white), temp));
    window().mFBrows->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewer(), nullptr);
    EXPECT_FALSE(QFile::exists(temp));
    // The viewer closes before it is shown, so no modal widget is left active.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Viewer, TheListsDoubleClickOpensItModallyAndTheMenuBesideTheWindow) {
    const QString path = picture(QStringLiteral("a.png"), solidImage(400, 300, Qt::red));
    fillList({path});
    select(0);

    bool ran = false;
    // The hook replaces the blocking show, so the double-click returns only after the script has
    // closed the viewer.
    nextModalViewer([&](mevo::frmPic& v) {
        ran = true;
        EXPECT_EQ(v.windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(v.mSLD->isEnabled());
        EXPECT_EQ(v.shownPath(), path);
        key(&v, Qt::Key_Escape);
    });
    QListView* lst = window().lstFile;
    const QPoint at = lst->visualRect(list().model().index(0, 0)).center();
    // A double-click on the centre of the row opens the modal viewer.
    QTest::mouseDClick(lst->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(ran);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewer(), nullptr);

    // Without the test's way of showing it: the opener waits in the viewer's own event loop
    // until it closes.
    viewers().setModalShow({});
    mevo::frmPic* shown = nullptr;
    // This timer fires inside the viewer's own event loop, which open(true) runs until Esc closes
    // the viewer; without the timer the test would block.
    QTimer::singleShot(300, [&] {
        shown = viewer();
        if (shown)
            key(shown, Qt::Key_Escape);
    });
    viewers().open(true);
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(viewer(), nullptr);

    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);
    // The menu command opens the viewer beside the window, not as a modal window.
    EXPECT_EQ(v->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(v->isVisible());
    closeViewer();
}

// "全屏预览": the processed picture, modal, without stepping or the slideshow; its bitmap
// is gone when the viewer has closed.
TEST_F(Viewer, TheFullScreenPreviewShowsTheProcessedPictureAndOnlyBeepsAtTheArrows) {
    fillList({picture(QStringLiteral("a.png"), quadrantImage(1200, 900)),
              picture(QStringLiteral("b.png"), quadrantImage(1200, 900))});
    select(0);
    const QString temp = app.programFolder() + QStringLiteral("/R8temp.bmp");
    bool ran = false;
    nextModalViewer([&](mevo::frmPic& v) {
        ran = true;
        EXPECT_EQ(v.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(v.shownPath(), temp);
        EXPECT_TRUE(QFile::exists(temp));
        EXPECT_FALSE(v.mSLD->isEnabled());
        // The preview shows the processed picture at the output width of 600: 1200 x 900 becomes
        // 600 x 450, centred at (1024 - 600) / 2 = 212 and (768 - 450) / 2 = 159.
        EXPECT_EQ(v.Image1->geometry(), QRect(212, 159, 600, 450)); // the output width, 600
        key(&v, Qt::Key_Down);
        key(&v, Qt::Key_Up);
        wheel(&v, -120);
        // Down, Up and the wheel each beep once, and the list row stays at 0.
        EXPECT_EQ(app.beeper.count, 3);
        EXPECT_EQ(list().currentRow(), 0);
        key(&v, Qt::Key_Return);
    });
    // cmdShowReal opens the preview, and the hook has closed it again by the time the click
    // returns.
    QTest::mouseClick(window().cmdShowReal, Qt::LeftButton);
    EXPECT_TRUE(ran);
    // The processed bitmap is gone once the viewer has closed.
    EXPECT_FALSE(QFile::exists(temp));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewer(), nullptr);
}

TEST_F(Viewer, CopyPutsThePictureAtItsOwnSizeOnTheClipboard) {
    const QImage source = quadrantImage(2000, 1500);
    fillList({picture(QStringLiteral("big.png"), source)});
    select(0);
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);
    // The picture is shown fitted at 1024 x 768, so the loaded image is smaller than the file.
    ASSERT_EQ(v->Image1->image().size(), QSize(1024, 768));
    v->mImgCopy->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(2000, 1500));
    // Copy puts the full-size picture on the clipboard rather than the fitted one on screen, with
    // every pixel equal to the source.
    EXPECT_EQ(maxChannelDifference(copied.convertToFormat(QImage::Format_RGB32), source), 0);

    // An empty screen has nothing to copy; the clipboard keeps what it holds.
    QFile::remove(list().path(0));
    // Showing the removed file again leaves the screen empty.
    v->ShowPic(list().path(0));
    v->mImgCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(2000, 1500));
    // The refusal is reported in the status bar rather than in a box.
    EXPECT_EQ(statusText(), QStringLiteral("【操作错误】屏幕上没有可复制的图片。"));
    closeViewer();
}

} // namespace
} // namespace mevotest

#include "viewer_window_test.moc"
