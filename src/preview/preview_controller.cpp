#include "preview/preview_controller.h"

#include "core/rounding.h"
#include "engine/encoders.h"
#include "engine/loadfit.h"
#include "engine/picture_probe.h"
#include "picturelist/picture_list_controller.h"
#include "preview/display_fit.h"
#include "preview/frm_txt_set.h"
#include "preview/list_click.h"
#include "preview/wheel_filter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>

namespace mevo {

namespace {

const QString kCannotShow = QStringLiteral("【错误提示】当前的图片不能被正确显示或是不可识别的图片格式。");
const QString kBothSizesZero = QStringLiteral("图片尺寸不能同时为0！");
const QString kNothingToPreview = QStringLiteral("【操作错误】没有可预览的图片。");
const QString kNothingToBrowse = QStringLiteral("【操作错误】当前没有图片可以浏览。");
const QString kTempPictureName = QStringLiteral("R8temp.bmp");

// The pipeline's width for a shown width, rounded as a typed width is. Never below one
// pixel, so that a picture shown as a hairline still has a size the pipeline can make.
qint64 displayWidth(double pixels) {
    return qint64(roundHalfEven(std::max(pixels, 1.0)));
}

} // namespace

PreviewController::PreviewController(const PreviewControls& controls, PreviewContext context, QObject* parent)
    : QObject(parent), c_(controls), ctx_(std::move(context)) {
    blinkTimer_.setInterval(150);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        // show, pause, hide, pause, show, pause, hide, pause, show
        ++blinkPhase_;
        c_.lblPos->setVisible(blinkPhase_ % 2 == 0);
        if (blinkPhase_ >= 4)
            blinkTimer_.stop();
    });
    connect(&renderer_, &PreviewRenderer::finished, this, &PreviewController::applyOutcome);

    for (QVector<QAction*>* items : {&c_.mPRT, &c_.mPCR}) {
        for (QAction* a : *items) {
            if (!a->isSeparator())
                a->setCheckable(true);
        }
    }
    c_.mOptMH->setCheckable(true);

    WheelFilter::installOn(c_.picImg);
    c_.picImg->installEventFilter(this);
    c_.imgM->installEventFilter(this);
    c_.lblPos->raise();
    connectEvents();
}

PreviewController::~PreviewController() = default;

void PreviewController::connectEvents() {
    connect(&ctx_.list, &PictureListController::entrySelected, this, &PreviewController::showEntry);
    connect(c_.chkView, &QCheckBox::toggled, this, &PreviewController::chkView_Click);
    connect(c_.cmdShowReal, &QPushButton::clicked, this, &PreviewController::cmdShowReal_Click);
    connect(c_.mFBrows, &QAction::triggered, this, &PreviewController::mFBrows_Click);

    connect(c_.chkInfoTxt, &QCheckBox::toggled, this, &PreviewController::chkInfoTxt_Click);
    connect(c_.chkInfoImg, &QCheckBox::toggled, this, &PreviewController::chkInfoImg_Click);
    connect(c_.mSetTxt, &QAction::triggered, this, &PreviewController::mSetTxt_Click);
    connect(c_.mSetImg, &QAction::triggered, this, &PreviewController::mSetImg_Click);
    onListClick(c_.cmbPos, this, [this] { cmbPos_Click(); });
    onListClick(c_.cmbPosImg, this, [this] { cmbPosImg_Click(); });
    onListClick(c_.cmbBK, this, [this] { cmbBK_Click(); });
    connect(c_.txtPicTxt, &QLineEdit::textChanged, this, &PreviewController::txtPicTxt_Change);

    connect(c_.mPO1, &QAction::triggered, this, &PreviewController::mPO1_Click);
    connect(c_.mPO2, &QAction::triggered, this, &PreviewController::mPO2_Click);
    for (int i = 0; i < c_.mPRT.size(); ++i) {
        if (!c_.mPRT[i]->isSeparator())
            connect(c_.mPRT[i], &QAction::triggered, this, [this, i] { mPRT_Click(i); });
    }
    for (int i = 0; i < c_.mPCR.size(); ++i) {
        if (!c_.mPCR[i]->isSeparator())
            connect(c_.mPCR[i], &QAction::triggered, this, [this, i] { mPCR_Click(i); });
    }
    connect(c_.mOptMH, &QAction::triggered, this, &PreviewController::mOptMH_Click);
}

void PreviewController::status(const QString& text) const {
    if (ctx_.showStatus)
        ctx_.showStatus(text);
}

QSizeF PreviewController::paneSize() const {
    return QSizeF(c_.picImg->size());
}

QString PreviewController::tempPicturePath() const {
    return (ctx_.programFolder ? ctx_.programFolder() : QString()) + QLatin1Char('/') + kTempPictureName;
}

void PreviewController::showEntry(int row) {
    const QString path = ctx_.list.path(row);
    const PictureProbe probe = probePicture(path);
    if (!probe.ok) {
        // Whatever was being made for the entry before is not wanted any more.
        renderer_.discard();
        emptyPane();
        status(kCannotShow);
        return;
    }
    status(pictureInfoText(path, probe.size, probe.bytes));
    rect_ = fitDisplayRect(QSizeF(probe.size), paneSize());
    hasPicture_ = true;

    if (ctx_.previewOff) {
        PreviewJob job;
        job.path = path;
        job.processed = false;
        job.decodeSize = onScreen(rect_).size().expandedTo(QSize(1, 1));
        renderer_.request(std::move(job));
    } else if (ctx_.state.RotateMode < 2 && !shapedByOutputSettings()) {
        requestProcessed(row, rect_.width(), false);
    } else {
        // Made at the output size; a turned picture, a canvas or a size the output settings
        // decide gets a rectangle of its own.
        requestProcessed(row, -1, true);
    }

    ctx_.state.CurrentImagePath = path;
    c_.txtPicTxt->setText(ctx_.list.caption(row));
}

void PreviewController::lstFile_Click() {
    const int row = ctx_.list.currentRow();
    if (row >= 0)
        showEntry(row);
}

void PreviewController::requestProcessed(int row, double width, bool refit) {
    PreviewJob job;
    job.path = ctx_.list.path(row);
    job.settings = ctx_.renderSettings();
    // A size box that holds no number fails the picture, as it would fail a run.
    if (width >= 0 && job.settings.size)
        job.settings.size = TargetSize{displayWidth(width), job.settings.size->height};
    job.refit = refit;
    renderer_.request(std::move(job));
}

void PreviewController::ReDrawPic() {
    const int row = ctx_.list.currentRow();
    if (row < 0 || !hasPicture_ || ctx_.previewOff)
        return;
    // The pipeline's width is the width before turning: for a quarter turn it is the
    // shown height, so that the turned picture keeps the rectangle it is shown in.
    if (shapedByOutputSettings()) {
        requestProcessed(row, -1, true);
        return;
    }
    const int rotate = ctx_.state.RotateMode;
    const bool quarterTurn = rotate == 2 || rotate == 3;
    requestProcessed(row, quarterTurn ? rect_.height() : rect_.width(), rotate >= 2);
}

bool PreviewController::shapedByOutputSettings() const {
    const RenderSettings s = ctx_.renderSettings();
    return s.fit != FitMode::Width || s.neverEnlarge || s.markWidthPercent > 0 || s.sharpen != Sharpen::Off;
}

void PreviewController::applyOutcome(const PreviewOutcome& outcome) {
    const RenderResult& r = outcome.result;
    if (outcome.job.processed)
        keep(r);
    if (!r.ok) {
        if (!outcome.job.processed)
            status(kCannotShow);
        emptyPane();
        return;
    }
    if (outcome.job.refit)
        rect_ = fitDisplayRect(QSizeF(r.image.size()), paneSize());
    shownRect_ = rect_;
    c_.imgM->setGeometry(onScreen(rect_));
    c_.imgM->setPixmap(QPixmap::fromImage(r.image));
    c_.imgM->show();
    emit previewShown();
}

void PreviewController::keep(const RenderResult& r) {
    // A picture that fails here is told on the status line; the error log belongs to runs.
    if (!r.statusText.isEmpty())
        status(r.statusText);
    if (!ctx_.previewOff)
        ctx_.workSurface = r.image;
}

RenderResult PreviewController::renderAndKeep(const QString& path) {
    RenderResult r = renderPicture(path, ctx_.renderSettings());
    keep(r);
    return r;
}

RenderResult PreviewController::funImgDone(const QString& path) {
    if (ctx_.previewOff)
        return {};
    return renderAndKeep(path);
}

void PreviewController::emptyPane() {
    c_.imgM->hide();
    c_.imgM->clear();
    c_.imgM->move(0, 0);
    hasPicture_ = false;
    emit previewShown();
}

void PreviewController::chkView_Click() {
    ctx_.previewOff = !c_.chkView->isChecked();
}

void PreviewController::cmdShowReal_Click() {
    if (c_.txtH->text() == QLatin1String("0") && c_.txtW->text() == QLatin1String("0")) {
        ctx_.seams.dialogs->error(c_.window, kBothSizesZero);
        c_.txtW->setFocus();
        c_.txtW->selectAll();
        return;
    }
    // A pane still showing a picture whose entry is gone has nothing to make it from.
    const int row = ctx_.list.currentRow();
    if (!hasPicture_ || row < 0) {
        status(kNothingToPreview);
        return;
    }
    const QString temp = tempPicturePath();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ctx_.state.ViewerSource = 1;
    // At the output size, and also while the live preview is off: the viewer shows what
    // a run would write.
    const RenderResult r = renderAndKeep(ctx_.list.path(row));
    QFile::remove(temp);
    if (r.ok)
        SaveAsBmp24(flattenOnWhite(r.image), temp); // a transparent output shows on white
    QGuiApplication::restoreOverrideCursor();

    // The work surface now holds the output size; the pane goes back to its own.
    lstFile_Click();
    if (openViewer)
        openViewer(true);
    QFile::remove(temp);
}

void PreviewController::mFBrows_Click() {
    if (ctx_.list.count() == 0) {
        status(kNothingToBrowse);
        return;
    }
    ctx_.state.ViewerSource = 0;
    if (openViewer)
        openViewer(false);
}

bool PreviewController::previewKeyPress(QKeyEvent* event) {
    const int current = ctx_.list.currentRow();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        cmdShowReal_Click();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (current <= 0)
            ctx_.seams.beeper->beep();
        else
            ctx_.list.setCurrentRow(current - 1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (current >= ctx_.list.count() - 1)
            ctx_.seams.beeper->beep();
        else
            ctx_.list.setCurrentRow(current + 1);
        return true;
    default:
        return false;
    }
}

bool PreviewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.picImg && event->type() == QEvent::KeyPress)
        return previewKeyPress(static_cast<QKeyEvent*>(event));
    if (watched == c_.imgM) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return pictureMouse(event->type(), static_cast<QMouseEvent*>(event));
        default:
            break;
        }
    }
    return false;
}

} // namespace mevo
