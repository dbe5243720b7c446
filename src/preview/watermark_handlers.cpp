// The watermark switches and positions, the placement handle, the border list, the caption
// box and the two watermark menu entries.

#include "picturelist/picture_list_controller.h"
#include "preview/frm_txt_set.h"
#include "preview/preview_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace mevo {

namespace {

const QString kTextMarkLabel = QStringLiteral("| 水印文字:");
const QString kTextMarkLabelNone = QStringLiteral("| 水印文字:无");
const QString kPictureMarkLabelSet = QStringLiteral("| 图片水印:已指定");
const QString kPictureMarkLabelNone = QStringLiteral("| 图片水印:无");
const QString kCustomHint = QStringLiteral("【提示】按住鼠标左键拖动红色圆块即可调整文本或图片水印的位置。");
const QString kDragHint = QStringLiteral("【提示】按住鼠标左键拖动红色方块即可调整文本或图片水印的位置。");
const QString kNoCaptionTarget = QStringLiteral("【错误提示】没有图片可以添加说明。");

// These are combo box indexes chosen when a mark is switched on, so they follow the order of the
// boxes' entries.
constexpr int kTextCentre = 4;      // "居中"
constexpr int kPictureTopRight = 3; // "右上"

// The pointer lies this far right of the handle's left edge and below its top edge
// (115 and 70 twips).
constexpr double kHandleOffsetX = 115 / 15.0;
constexpr double kHandleOffsetY = 70 / 15.0;

} // namespace

// Redraws only when the list has a current row and hasPicture_ is set; otherwise the switches
// change settings without a redraw.
void PreviewController::refreshIfShown() {
    if (ctx_.list.currentRow() >= 0 && hasPicture_)
        ReDrawPic();
}

void PreviewController::chkInfoTxt_Click() {
    if (c_.chkInfoTxt->isChecked()) {
        // The dialog opens only when there is no text yet; an existing text is reused without
        // asking.
        if (ctx_.state.TextMarkStyle.Text.isEmpty())
            showTextDialog();
        // After Cancel the box is unticked already; after Esc it stays ticked with no text.
        if (!ctx_.state.TextMarkStyle.Text.isEmpty()) {
            c_.lTxt->setText(kTextMarkLabel + ctx_.state.TextMarkStyle.Text);
            c_.cmbPos->setEnabled(true);
            // Every tick sets the position back to the centre entry, replacing any earlier choice,
            // including the custom place.
            c_.cmbPos->setCurrentIndex(kTextCentre);
            c_.cmbPos->setFocus();
        } else {
            c_.lTxt->setText(kTextMarkLabelNone);
            c_.cmbPos->setEnabled(false);
        }
    } else {
        c_.lTxt->setText(kTextMarkLabelNone);
        c_.cmbPos->setEnabled(false);
    }
    refreshIfShown();
}

void PreviewController::chkInfoImg_Click() {
    if (c_.chkInfoImg->isChecked()) {
        // The chooser opens only when no picture is chosen yet; a chosen one is reused.
        if (ctx_.state.MarkImagePath.isEmpty())
            chooseMarkPicture();
        if (!ctx_.state.MarkImagePath.isEmpty()) {
            c_.lSY->setText(kPictureMarkLabelSet);
            c_.cmbPosImg->setEnabled(true);
            c_.cmbPosImg->setCurrentIndex(kPictureTopRight);
            c_.cmbPosImg->setFocus();
        } else {
            c_.cmbPosImg->setEnabled(false);
            c_.lSY->setText(kPictureMarkLabelNone);
        }
    } else {
        // The picture stays chosen: ticking the box again uses it without asking.
        c_.cmbPosImg->setEnabled(false);
        c_.lSY->setText(kPictureMarkLabelNone);
    }
    refreshIfShown();
}

// Unlike the check boxes, the menu entry always opens the dialog and redraws, whatever the
// selection.
void PreviewController::mSetTxt_Click() {
    showTextDialog();
    ReDrawPic();
}

void PreviewController::mSetImg_Click() {
    chooseMarkPicture();
    ReDrawPic();
}

void PreviewController::showTextDialog() {
    frmTxtSet dlg(ctx_.state, ctx_.seams, ctx_.writeSetting, c_.chkInfoTxt, c_.window);
    // textDialogShow_, when set, runs the dialog instead of the modal exec; either way a dialog
    // still visible afterwards is rejected before it leaves scope.
    if (textDialogShow_)
        textDialogShow_(dlg);
    else
        dlg.exec();
    if (dlg.isVisible())
        dlg.reject();
}

void PreviewController::chooseMarkPicture() {
    const ChooserResult chosen = ctx_.list.runChooser(ChooserUse::WatermarkPicture);
    // The chooser's Cancel has emptied MarkImagePath; the switch goes off with it.
    if (chosen.closedBy == ChooserClose::Cancel)
        c_.chkInfoImg->setChecked(false);
}

void PreviewController::cmbPos_Click() {
    positionClick(c_.cmbPos, false);
}

void PreviewController::cmbPosImg_Click() {
    positionClick(c_.cmbPosImg, true);
}

void PreviewController::positionClick(QComboBox* box, bool pictureMark) {
    // The last entry of either box is the custom place; any other entry redraws at once.
    if (box->currentIndex() != box->count() - 1) {
        ReDrawPic();
        return;
    }
    // "自定义": no refresh; the mark moves to its custom place when a drag ends.
    status(kCustomHint);
    startBlink();
    // DragTarget picks which mark's X and Y storeDragPoint writes: true for the picture mark,
    // false for the text mark.
    ctx_.state.DragTarget = pictureMark;
}

void PreviewController::startBlink() {
    // The blink always starts from phase 0.
    blinkPhase_ = 0;
    c_.lblPos->show();
    c_.lblPos->raise();
    blinkTimer_.start();
}

bool PreviewController::customChosen() const {
    const auto custom = [](const QComboBox* box) {
        // The count check matters: an empty box has currentIndex -1 and count() - 1 equal to -1,
        // which would otherwise count as custom.
        return box->count() > 0 && box->currentIndex() == box->count() - 1;
    };
    return custom(c_.cmbPos) || custom(c_.cmbPosImg);
}

bool PreviewController::pictureMouse(QEvent::Type type, QMouseEvent* event) {
    // Positions come in imgM's coordinates and are mapped into its parent, the coordinates
    // storeDragPoint compares with shownRect_ and moveHandle uses.
    const QPointF inPane = c_.imgM->mapToParent(event->position());
    switch (type) {
    case QEvent::MouseButtonPress:
        // Returning false leaves the event to the widget's own handling; true consumes it.
        if (event->button() != Qt::LeftButton || !customChosen())
            return false;
        blinkTimer_.stop();
        c_.lblPos->show();
        c_.lblPos->raise();
        status(kDragHint);
        moveHandle(inPane);
        return true;
    case QEvent::MouseMove:
        // Stores the point even while no custom place is chosen; it counts once one is.
        if (event->buttons() != Qt::LeftButton)
            return false;
        storeDragPoint(inPane);
        moveHandle(inPane);
        return true;
    case QEvent::MouseButtonRelease:
        // The handle is hidden unless a custom place was picked or a press started a drag, so a
        // plain release over the picture is not taken.
        if (event->button() != Qt::LeftButton || c_.lblPos->isHidden())
            return false;
        // The final point is stored before the redraw so the mark is drawn where the button was
        // let go.
        storeDragPoint(inPane);
        ReDrawPic();
        c_.lblPos->hide();
        return true;
    default:
        return false;
    }
}

void PreviewController::storeDragPoint(QPointF inPane) {
    const QRectF& rect = shownRect_;
    // An empty shown rectangle leaves the stored place unchanged and keeps the divisions below
    // from dividing by zero.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // Fractions of the shown picture, not limited: left of or above it they are negative.
    const double fx = (inPane.x() - rect.left()) / rect.width();
    const double fy = (inPane.y() - rect.top()) / rect.height();
    AppState& s = ctx_.state;
    if (s.DragTarget) {
        s.ImageMarkX = fx;
        s.ImageMarkY = fy;
    } else {
        s.TextMarkX = fx;
        s.TextMarkY = fy;
    }
}

void PreviewController::moveHandle(QPointF inPane) {
    // Example: a pointer at (100, 50) puts the handle at (qRound(92.33), qRound(45.33)) = (92,
    // 45).
    c_.lblPos->move(qRound(inPane.x() - kHandleOffsetX), qRound(inPane.y() - kHandleOffsetY));
}

void PreviewController::cmbBK_Click() {
    const int index = c_.cmbBK->currentIndex();
    // -1 comes from a box with no current entry.
    if (index < 0)
        return;
    if (index == c_.cmbBK->count() - 1) {
        // "下载更多边框...": the page opens; the border in effect stays.
        if (ctx_.openMoreBorders)
            ctx_.openMoreBorders();
        return;
    }
    // Entry 0 means no border; every other entry carries its border path in its item data.
    if (index == 0)
        ctx_.state.BorderImagePath.clear();
    else
        ctx_.state.BorderImagePath = c_.cmbBK->itemData(index).toString();
    refreshIfShown();
}

void PreviewController::settingsLoaded() {
    const AppState& s = ctx_.state;
    // A label shows a mark and its position box is enabled only when the box is ticked and there
    // is a text or picture path for it.
    const bool text = c_.chkInfoTxt->isChecked() && !s.TextMarkStyle.Text.isEmpty();
    c_.lTxt->setText(text ? kTextMarkLabel + s.TextMarkStyle.Text : kTextMarkLabelNone);
    c_.cmbPos->setEnabled(text);
    const bool picture = c_.chkInfoImg->isChecked() && !s.MarkImagePath.isEmpty();
    c_.lSY->setText(picture ? kPictureMarkLabelSet : kPictureMarkLabelNone);
    c_.cmbPosImg->setEnabled(picture);
    // Modes below 2 or beyond the menu's entries become -1, so no menu entry is marked for them.
    rotateMark_ = s.RotateMode >= 2 && s.RotateMode < c_.mPRT.size() ? s.RotateMode : -1;
    colourMark_ = s.ColorMode >= 2 && s.ColorMode < c_.mPCR.size() ? s.ColorMode : -1;
    showEffectMarks();
    // Any nonzero blur amount checks the entry.
    c_.mOptMH->setChecked(s.BlurAmount != 0);
    refreshIfShown();
}

void PreviewController::txtPicTxt_Change() {
    if (ctx_.list.count() == 0) {
        ctx_.seams.beeper->beep();
        status(kNoCaptionTarget);
        c_.txtPicTxt->clear();
        return;
    }
    const int row = ctx_.list.currentRow();
    // With no current row the typed caption stays in the box but is stored nowhere.
    if (row >= 0)
        ctx_.list.setCaption(row, c_.txtPicTxt->text());
}

} // namespace mevo
