#include "preview_fixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>

namespace mevotest {
namespace {

const QString kCustomHint = QStringLiteral("【提示】按住鼠标左键拖动红色圆块即可调整文本或图片水印的位置。");
const QString kDragHint = QStringLiteral("【提示】按住鼠标左键拖动红色方块即可调整文本或图片水印的位置。");
constexpr int kCustom = 5;

// Counts how often a widget is shown and hidden.
struct VisibilityCounter : QObject {
    int shows = 0, hides = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ShowToParent)
            ++shows;
        else if (e->type() == QEvent::HideToParent)
            ++hides;
        return false;
    }
};

// The smallest rectangle holding the picture's dark pixels.
QRect darkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 80)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

class Watermarks : public PreviewFixture {
protected:
    // A light picture with exactly the pane's aspect: it is shown at 0,0, 543 x 362.
    void selectLightPicture() {
        fillList({picture(QStringLiteral("light.png"), solidImage(1200, 800, QColor(235, 235, 235)))});
        select(0);
        ASSERT_EQ(pane()->geometry(), QRect(0, 0, 543, 362));
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, pane()->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(pane(), &e);
    }
    void press(QPointF at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void moveTo(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF at) { mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

    // Picks the entry that is already chosen again, through the list's popup.
    static void pickAgain(QComboBox* box) {
        QCoreApplication::processEvents(); // a person's pick never comes in the same turn as the code's
        box->showPopup();
        QTest::keyClick(box->view(), Qt::Key_Return);
    }

    QString markFolder() { return app.programFolder() + QStringLiteral("/sy"); }
};

TEST_F(Watermarks, TextSwitchPutsTheTextInTheMiddleAndTakesItAway) {
    selectLightPicture();
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton);
    EXPECT_EQ(window().lTxt->text(), QStringLiteral("| 水印文字:Mevo图片批处理"));
    EXPECT_TRUE(window().cmbPos->isEnabled());
    EXPECT_EQ(window().cmbPos->currentIndex(), 4);
    EXPECT_TRUE(window().cmbPos->hasFocus());
    waitForPreview();
    const QRect text = darkBounds(shown());
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.center().x(), 271, 6);
    EXPECT_NEAR(text.center().y(), 181, 6);

    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton);
    EXPECT_EQ(window().lTxt->text(), QStringLiteral("| 水印文字:无"));
    EXPECT_FALSE(window().cmbPos->isEnabled());
    EXPECT_EQ(app.state.TextMarkStyle.Text, QStringLiteral("Mevo图片批处理"));
    waitForPreview();
    EXPECT_TRUE(darkBounds(shown()).isEmpty());
}

TEST_F(Watermarks, TextSwitchWithoutTextAsksForOne) {
    app.state.TextMarkStyle.Text.clear();
    int opened = 0;
    // Cancel: the switch goes off again.
    nextTextDialog([&](mevo::frmTxtSet& d) {
        ++opened;
        QTest::mouseClick(d.cmdNO, Qt::LeftButton);
    });
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(window().chkInfoTxt->isChecked());
    EXPECT_EQ(window().lTxt->text(), QStringLiteral("| 水印文字:无"));
    EXPECT_FALSE(window().cmbPos->isEnabled());

    // Esc: the box stays ticked with no text, and nothing is drawn.
    nextTextDialog([&](mevo::frmTxtSet& d) {
        ++opened;
        QTest::keyClick(d.txtText, Qt::Key_Escape);
    });
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(window().chkInfoTxt->isChecked());
    EXPECT_EQ(window().lTxt->text(), QStringLiteral("| 水印文字:无"));
    EXPECT_FALSE(window().cmbPos->isEnabled());

    // A text typed and confirmed switches the watermark on.
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton); // off
    nextTextDialog([&](mevo::frmTxtSet& d) {
        ++opened;
        typeText(d.txtText, QStringLiteral("店铺"));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton);
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(window().lTxt->text(), QStringLiteral("| 水印文字:店铺"));
    EXPECT_EQ(window().cmbPos->currentIndex(), 4);
}

TEST_F(Watermarks, PictureSwitchAsksForAPictureOnce) {
    QImage mark = solidImage(60, 40, Qt::red, QImage::Format_ARGB32);
    ASSERT_TRUE(savePicture(mark, markFolder() + QStringLiteral("/mark.png")));
    selectLightPicture();
    QStringList openedIn;

    nextChooser([&](mevo::frmDlg& d) {
        openedIn << d.folderText();
        EXPECT_EQ(d.Label1->text(), QStringLiteral("请选择要添加的水印图片(PNG格式)。"));
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    QTest::mouseClick(window().chkInfoImg, Qt::LeftButton);
    EXPECT_EQ(openedIn, QStringList{markFolder()});
    EXPECT_FALSE(window().chkInfoImg->isChecked());
    EXPECT_FALSE(window().cmbPosImg->isEnabled());
    EXPECT_EQ(window().lSY->text(), QStringLiteral("| 图片水印:无"));

    nextChooser([&](mevo::frmDlg& d) {
        openedIn << d.folderText();
        chooseFile(d, QStringLiteral("mark.png"));
    });
    QTest::mouseClick(window().chkInfoImg, Qt::LeftButton);
    EXPECT_EQ(openedIn.size(), 2);
    EXPECT_TRUE(window().chkInfoImg->isChecked());
    EXPECT_TRUE(window().cmbPosImg->isEnabled());
    EXPECT_EQ(window().cmbPosImg->currentIndex(), 3);
    EXPECT_EQ(window().lSY->text(), QStringLiteral("| 图片水印:已指定"));
    EXPECT_EQ(app.state.MarkImagePath, markFolder() + QStringLiteral("/mark.png"));
    waitForPreview();
    EXPECT_GT(shareOf(shown(), QRect(shown().width() - 20, 5, 10, 10), Qt::red), 0.9); // top right

    // Off and on again: the same picture, no question.
    QTest::mouseClick(window().chkInfoImg, Qt::LeftButton);
    EXPECT_EQ(window().lSY->text(), QStringLiteral("| 图片水印:无"));
    EXPECT_FALSE(app.state.MarkImagePath.isEmpty());
    QTest::mouseClick(window().chkInfoImg, Qt::LeftButton);
    EXPECT_EQ(openedIn.size(), 2);
    EXPECT_EQ(window().lSY->text(), QStringLiteral("| 图片水印:已指定"));
}

TEST_F(Watermarks, CustomPlaceBlinksTheHandleWithoutRefreshing) {
    selectLightPicture();
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton);
    waitForPreview();
    VisibilityCounter counter;
    window().lblPos->installEventFilter(&counter);
    QSignalSpy refreshed(&preview(), &mevo::PreviewController::previewShown);

    window().cmbPos->setCurrentIndex(kCustom);
    // The handler has returned while the handle still blinks: no nested event loop.
    EXPECT_EQ(counter.hides, 0);
    EXPECT_TRUE(window().lblPos->isVisible());
    EXPECT_EQ(statusText(), kCustomHint);
    EXPECT_FALSE(app.state.DragTarget);
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.hides == 2 && counter.shows == 3; }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(counter.hides, 2); // and it stops, shown
    EXPECT_TRUE(window().lblPos->isVisible());
    EXPECT_TRUE(preview().isIdle());
    EXPECT_EQ(refreshed.count(), 0);

    // The picture list's "自定义" points the handle at the picture watermark; a corner
    // chosen afterwards leaves it there.
    window().cmbPosImg->setCurrentIndex(kCustom);
    EXPECT_TRUE(app.state.DragTarget);
    window().cmbPosImg->setCurrentIndex(0);
    EXPECT_TRUE(app.state.DragTarget);

    // Choosing "自定义" again in the text list (already chosen) points it back at the text.
    pickAgain(window().cmbPos);
    EXPECT_FALSE(app.state.DragTarget);
}

TEST_F(Watermarks, PressAndReleaseStoresThePointAndRefreshes) {
    selectLightPicture();
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton);
    window().cmbPos->setCurrentIndex(kCustom);
    waitForPreview();
    app.state.TextMarkX = app.state.TextMarkY = 0.5;
    QSignalSpy refreshed(&preview(), &mevo::PreviewController::previewShown);

    press({100, 60});
    EXPECT_TRUE(window().lblPos->isVisible());
    EXPECT_EQ(statusText(), kDragHint);
    // The pointer sits 115 x 70 twips into the handle.
    EXPECT_EQ(window().lblPos->pos(), QPoint(92, 55));
    EXPECT_EQ(app.state.TextMarkX, 0.5); // a press stores nothing

    release({100, 60});
    EXPECT_DOUBLE_EQ(app.state.TextMarkX, 100.0 / 543);
    EXPECT_DOUBLE_EQ(app.state.TextMarkY, 60.0 / 362);
    EXPECT_TRUE(window().lblPos->isHidden());
    waitForPreview();
    EXPECT_EQ(refreshed.count(), 1);
    // The text's top-left corner is at the point.
    const QRect text = darkBounds(shown());
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.left(), 100, 4);
    EXPECT_NEAR(text.top(), 60, 10);
}

TEST_F(Watermarks, DraggingFollowsThePointerAndMakesThePictureOnRelease) {
    selectLightPicture();
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton);
    window().cmbPos->setCurrentIndex(kCustom);
    waitForPreview();
    QSignalSpy refreshed(&preview(), &mevo::PreviewController::previewShown);

    press({200, 200});
    for (int i = 1; i <= 10; ++i)
        moveTo({200.0 - 22 * i, 200.0 - 21 * i});
    // Left of and above the picture: negative fractions; nothing was made while dragging.
    EXPECT_DOUBLE_EQ(app.state.TextMarkX, -20.0 / 543);
    EXPECT_DOUBLE_EQ(app.state.TextMarkY, -10.0 / 362);
    EXPECT_EQ(window().lblPos->pos(), QPoint(-28, -15));
    EXPECT_TRUE(preview().isIdle());
    EXPECT_EQ(refreshed.count(), 0);

    release({-20, -10});
    EXPECT_DOUBLE_EQ(app.state.TextMarkX, -20.0 / 543);
    waitForPreview();
    EXPECT_EQ(refreshed.count(), 1);
}

TEST_F(Watermarks, WithoutACustomPlaceAPressShowsNothingButADragStillStores) {
    selectLightPicture();
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton); // "居中"
    waitForPreview();
    const QString before = statusText();
    press({50, 50});
    EXPECT_TRUE(window().lblPos->isHidden());
    EXPECT_EQ(statusText(), before);
    moveTo({54.3, 36.2});
    EXPECT_DOUBLE_EQ(app.state.TextMarkX, 54.3 / 543);
    EXPECT_DOUBLE_EQ(app.state.TextMarkY, 0.1);
    EXPECT_TRUE(window().lblPos->isHidden());
    release({54.3, 36.2});
    EXPECT_TRUE(preview().isIdle()); // a hidden handle: the release does nothing

    // The text list on "自定义", then the picture list, then the picture list on a corner:
    // the handle keeps moving the picture watermark.
    window().cmbPos->setCurrentIndex(kCustom);
    window().cmbPosImg->setCurrentIndex(kCustom);
    window().cmbPosImg->setCurrentIndex(1);
    press({271.5, 90.5});
    release({271.5, 90.5});
    EXPECT_DOUBLE_EQ(app.state.ImageMarkX, 0.5);
    EXPECT_DOUBLE_EQ(app.state.ImageMarkY, 0.25);
    EXPECT_DOUBLE_EQ(app.state.TextMarkX, 54.3 / 543);
}

class BorderList : public Watermarks {
protected:
    void prepare() override {
        // A frame: red edges 20 pixels wide, clear inside.
        QImage frame(200, 200, QImage::Format_ARGB32);
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        p.drawRect(0, 0, 200, 20);
        p.drawRect(0, 180, 200, 20);
        p.end();
        ASSERT_TRUE(savePicture(frame, app.programFolder() + QStringLiteral("/bk/frame.png")));
    }
};

TEST_F(BorderList, ChoosesTheFrameAndOpensThePageForMore) {
    selectLightPicture();
    QComboBox* bk = window().cmbBK;
    ASSERT_EQ(bk->count(), 3);
    const QRect edge(200, 2, 100, 4);

    bk->setCurrentIndex(1);
    EXPECT_EQ(app.state.BorderImagePath, app.programFolder() + QStringLiteral("/bk/frame.png"));
    waitForPreview();
    EXPECT_GT(shareOf(shown(), edge, Qt::red), 0.9);

    // "下载更多边框...": the page opens, the frame stays in effect; choosing it again opens it again.
    // The page lies with the maker's other pages: on the hosted web host unless MakerBase
    // names another place.
    bk->setCurrentIndex(2);
    ASSERT_EQ(app.launcher.opened.size(), 1);
    EXPECT_EQ(app.launcher.opened[0].toString(), QStringLiteral("http://127.0.0.1:8021/bbs/borders.htm"));
    EXPECT_EQ(bk->currentIndex(), 2);
    EXPECT_FALSE(app.state.BorderImagePath.isEmpty());
    app.settings.setText(mevo::Setting::MakerBase, QStringLiteral("https://maker.example/mevo/"));
    pickAgain(bk);
    ASSERT_EQ(app.launcher.opened.size(), 2);
    EXPECT_EQ(app.launcher.opened[1].toString(),
              QStringLiteral("https://maker.example/mevo/bbs/borders.htm"));

    bk->setCurrentIndex(0);
    EXPECT_TRUE(app.state.BorderImagePath.isEmpty());
    waitForPreview();
    EXPECT_LT(shareOf(shown(), edge, Qt::red), 0.1);
}

TEST_F(Watermarks, CaptionBelongsToItsPicture) {
    // With an empty list a caption cannot be typed.
    QTest::keyClicks(window().txtPicTxt, QStringLiteral("x"));
    EXPECT_GE(app.beeper.count, 1);
    EXPECT_EQ(statusText(), QStringLiteral("【错误提示】没有图片可以添加说明。"));
    EXPECT_TRUE(window().txtPicTxt->text().isEmpty());

    QStringList paths;
    for (int i = 0; i < 6; ++i)
        paths << picture(QStringLiteral("p%1.png").arg(i), solidImage(60, 40, Qt::gray));
    fillList(paths);
    select(3);
    window().txtPicTxt->setFocus();
    typeText(window().txtPicTxt, QStringLiteral("三号"));
    select(5);
    EXPECT_TRUE(window().txtPicTxt->text().isEmpty());
    select(3);
    EXPECT_EQ(window().txtPicTxt->text(), QStringLiteral("三号"));
    EXPECT_EQ(list().caption(3), QStringLiteral("三号"));
    EXPECT_TRUE(list().caption(5).isEmpty());
}

TEST_F(Watermarks, MenuEntriesChangeTheMarksButNotTheSwitches) {
    selectLightPicture();
    QSignalSpy refreshed(&preview(), &mevo::PreviewController::previewShown);
    nextTextDialog([](mevo::frmTxtSet& d) {
        d.txtText->clear();
        typeText(d.txtText, QStringLiteral("新字"));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    window().mSetTxt->trigger();
    EXPECT_EQ(app.state.TextMarkStyle.Text, QStringLiteral("新字"));
    EXPECT_FALSE(window().chkInfoTxt->isChecked());
    EXPECT_EQ(window().lTxt->text(), QStringLiteral("| 水印文字:无"));
    waitForPreview();
    EXPECT_EQ(refreshed.count(), 1);

    // Cancelling the chooser of "图片水印设置" switches the picture watermark off.
    app.state.MarkImagePath = QStringLiteral("/somewhere/mark.png");
    window().chkInfoImg->setChecked(true);
    nextChooser([](mevo::frmDlg& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); });
    window().mSetImg->trigger();
    EXPECT_TRUE(app.state.MarkImagePath.isEmpty());
    EXPECT_FALSE(window().chkInfoImg->isChecked());
    EXPECT_EQ(window().lSY->text(), QStringLiteral("| 图片水印:无"));
}

} // namespace
} // namespace mevotest
