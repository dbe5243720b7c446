/*
 * Runs the full-screen viewer. PictureView paints one QImage, clipped or scaled, and frmPic
 * decides which image and which rectangle it gets. Pictures come from readAhead_.take fitted to
 * the window's size; a full-size image is held in full_ only when the fitted one already is full
 * size, otherwise it is loaded on demand. Loading, stepping and every slideshow tick call
 * readAhead afterwards with the likely next pictures. Closing runs unload once: the slideshow
 * stops, the read-ahead is cleared, the temporary bitmap is deleted and the main window redraws.
 */
#include "viewer/frm_pic.h"

#include "preview/wheel_filter.h"
#include "viewer/viewer_layout.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace mevo {

namespace {

// The slideshow position is a 16-bit count; past its largest value it starts again at 0.
constexpr int kSlideCounterMax = 32767;
// The slideshow interval in seconds, as the options window offers it.
constexpr int kSlideSecondsMin = 1;
constexpr int kSlideSecondsMax = 60;
// The timer's interval until a slideshow starts; mSLD_Click replaces it with the clamped option.
constexpr int kInitialInterval = 3000;

} // namespace

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Image1"));
    // Qt does not clear the background before paintEvent; the view is hidden whenever it holds no
    // picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::setImage(const QImage& image) {
    image_ = image;
    update();
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (image_.isNull())
        return;
    // At equal sizes no scaling is needed, so only the exposed rectangle is copied from the same
    // place in the image.
    if (image_.size() == size()) {
        // Only the part that needs painting: a picture at its own size may be far larger
        // than the screen.
        const QRect r = event->rect();
        p.drawImage(r.topLeft(), image_, r);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), image_);
}

frmPic::frmPic(ViewerContext& context, PictureReadAhead& readAhead, int& slideCounter, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ctx_(context), readAhead_(readAhead),
      slideCounter_(slideCounter) {
    setObjectName(QStringLiteral("frmPic"));
    setWindowTitle(QStringLiteral("Mevo图片批处理"));
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(kViewerBackground));
    setPalette(pal);
    setAutoFillBackground(true);
    // The screen the main window is on, so that the first picture is fitted to it before
    // the window is shown.
    if (QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(s->geometry());

    Image1 = new PictureView(this);
    Image1->move(0, 0);
    Image1->hide();
    // The window's eventFilter receives the view's mouse and wheel events, which is how panning,
    // the menu and double-click closing work on the picture itself.
    Image1->installEventFilter(this);

    Timer1.setInterval(kInitialInterval);
    connect(&Timer1, &QTimer::timeout, this, &frmPic::Timer1_Timer);
    createMenu();
}

frmPic::~frmPic() = default;

void frmPic::createMenu() {
    mImg2 = new QMenu(this);
    mImg2->setObjectName(QStringLiteral("mImg2"));
    auto item = [this](QMenu* menu, const char* name, const QString& caption, bool checkable = false) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(checkable);
        return a;
    };
    mImgSA = item(mImg2, "mImgSA", QStringLiteral("适合屏幕"), true);
    mImgSB = item(mImg2, "mImgSB", QStringLiteral("原始大小"), true);
    mImg2->addSeparator();
    mSLD = item(mImg2, "mSLD", QStringLiteral("幻灯片模式"), true);
    mImg2->addSeparator();
    mImgCopy = item(mImg2, "mImgCopy", QStringLiteral("复制图像"));
    mImgSetD = mImg2->addMenu(QStringLiteral("设为桌面"));
    mImgSetD->setObjectName(QStringLiteral("mImgSetD"));
    mImgSetD0 = item(mImgSetD, "mImgSetD0", QStringLiteral("平铺"));
    mImgSetD1 = item(mImgSetD, "mImgSetD1", QStringLiteral("拉伸"));
    mImgSetD2 = item(mImgSetD, "mImgSetD2", QStringLiteral("居中"));
    mImg2->addSeparator();
    mImgClose = item(mImg2, "mImgClose", QStringLiteral("关闭全屏   ESC"));
    mImgSA->setChecked(true);

    // A checkable entry flips its mark before it reports the click; the handlers set the
    // marks themselves.
    connect(mImgSA, &QAction::triggered, this, &frmPic::ShowAll);
    connect(mImgSB, &QAction::triggered, this, &frmPic::mImgSB_Click);
    connect(mSLD, &QAction::triggered, this, &frmPic::mSLD_Click);
    connect(mImgCopy, &QAction::triggered, this, &frmPic::mImgCopy_Click);
    connect(mImgSetD0, &QAction::triggered, this, [this] { emit wallpaperRequested(0); });
    connect(mImgSetD1, &QAction::triggered, this, [this] { emit wallpaperRequested(1); });
    connect(mImgSetD2, &QAction::triggered, this, [this] { emit wallpaperRequested(2); });
    connect(mImgClose, &QAction::triggered, this, &QWidget::close);
}

void frmPic::setMarks(bool fitted) {
    mImgSA->setChecked(fitted);
    mImgSB->setChecked(!fitted);
}

bool frmPic::Form_Load() {
    Image1->move(0, 0);
    // The marks start on "原始大小"; ShowAll inside ShowPic then sets them from whether the picture
    // had to shrink.
    setMarks(false);
    // ViewerSource 0 shows the list's current picture; any other value shows the processed
    // preview's temporary bitmap.
    const QString path = ctx_.state.ViewerSource == 0 ? ctx_.state.CurrentImagePath : ctx_.tempPicture();
    if (!ShowPic(path))
        return false;
    // The wheel filter goes on only once the first picture is shown, so a failed load leaves the
    // window without it.
    WheelFilter::installOn(this);
    readAhead();
    return true;
}

bool frmPic::ShowPic(const QString& path) {
    Image1->hide();
    // An empty path never reaches the read-ahead and fails like an unreadable file.
    ViewerPicture picture = path.isEmpty() ? ViewerPicture{} : readAhead_.take(path, screenSize());
    if (!picture.ok()) {
        emptyScreen();
        return false;
    }
    fitted_ = std::move(picture);
    // A fitted copy already at full size doubles as full_; otherwise full_ stays null until
    // fullPicture loads it.
    full_ = fitted_.isFullSize() ? fitted_.image : QImage();
    shownPath_ = path;
    ShowAll();
    Image1->show();
    return true;
}

void frmPic::emptyScreen() {
    fitted_ = {};
    full_ = {};
    shownPath_.clear();
    Image1->setImage({});
    Image1->hide();
}

void frmPic::ShowAll() {
    // Fitting always ends panning and the own-size layout.
    panArmed_ = false;
    actualSize_ = false;
    Image1->unsetCursor();
    if (!fitted_.ok()) {
        setMarks(true);
        return;
    }
    const PictureLayout layout = fitToScreen(fitted_.sourceSize, screenSize());
    Image1->setImage(fitted_.image);
    Image1->setGeometry(layout.rect);
    // shrunk false means the picture fits at its own size, so "原始大小" is marked instead of "适合屏幕".
    setMarks(layout.shrunk);
}

void frmPic::mImgSB_Click() {
    setMarks(false);
    if (!fitted_.ok())
        return;
    const QImage full = fullPicture();
    if (full.isNull()) {
        // Not enough memory for the whole picture: it stays fitted.
        ShowAll();
        return;
    }
    actualSize_ = true;
    Image1->setImage(full);
    Image1->setGeometry(actualSize(fitted_.sourceSize, screenSize()));
}

QImage frmPic::fullPicture() {
    if (!full_.isNull() || shownPath_.isEmpty())
        return full_;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const ViewerPicture p = loadFullSize(shownPath_);
    QGuiApplication::restoreOverrideCursor();
    // On failure full_ stays null and the next call tries again.
    if (p.ok())
        full_ = p.image;
    return full_;
}

void frmPic::mImgCopy_Click() {
    const QImage picture = fullPicture();
    if (picture.isNull()) {
        ctx_.showStatus(QStringLiteral("【操作错误】屏幕上没有可复制的图片。"));
        return;
    }
    QGuiApplication::clipboard()->setImage(picture);
}

void frmPic::mSLD_Click() {
    // The same entry toggles: a running slideshow stops. Starting sets the mark itself, since the
    // action has already flipped it.
    if (Timer1.isActive()) {
        stopSlideshow();
        return;
    }
    mSLD->setChecked(true);
    // An option of 0 gives 1 s and one of 90 gives 60 s, so the interval is 60000 ms.
    const int seconds = std::clamp(ctx_.state.iSlideTime, kSlideSecondsMin, kSlideSecondsMax);
    Timer1.setInterval(seconds * 1000);
    Timer1.start();
    emit slideshowChanged(true);
    readAhead();
}

void frmPic::stopSlideshow() {
    mSLD->setChecked(false);
    if (!Timer1.isActive())
        return;
    Timer1.stop();
    emit slideshowChanged(false);
}

void frmPic::Timer1_Timer() {
    const int count = ctx_.list.count();
    if (count <= 0) {
        // The list was emptied behind a viewer that is not modal: nothing left to show.
        stopSlideshow();
        return;
    }
    // The shared counter is taken modulo the list's size: with 5 pictures and counter 7 the slide
    // shown is position 2. The counter itself returns to 0 after 32767.
    const int position = slideCounter_ % count;
    ShowPic(ctx_.list.path(position));
    slideCounter_ = slideCounter_ >= kSlideCounterMax ? 0 : slideCounter_ + 1;
    readAhead();
}

QStringList frmPic::upcoming() const {
    QStringList paths;
    // Only list pictures are read ahead; while the preview is shown the list is empty.
    if (ctx_.state.ViewerSource != 0)
        return paths;
    const int count = ctx_.list.count();
    // Rows outside the list and paths already added are skipped.
    auto add = [&](int row) {
        if (row >= 0 && row < count && !paths.contains(ctx_.list.path(row)))
            paths << ctx_.list.path(row);
    };
    // The next slide comes first, then the neighbour in the last step's direction, then the
    // opposite one. For example, current 4 with lastStep_ -1 adds 3, then 5.
    if (Timer1.isActive() && count > 0)
        add(slideCounter_ % count);
    const int current = ctx_.list.currentRow();
    if (current >= 0) {
        add(current + lastStep_);
        add(current - lastStep_);
    } else {
        add(0);
    }
    return paths;
}

void frmPic::readAhead() {
    readAhead_.want(upcoming(), screenSize());
}

void frmPic::step(int direction) {
    const int current = ctx_.list.currentRow();
    // At the list's edges, or while the preview is shown, a step only beeps. With no current row
    // (-1), going back beeps and going forward shows position 0; an empty list beeps either way.
    const bool atEnd = direction < 0 ? current <= 0 : current >= ctx_.list.count() - 1;
    if (ctx_.state.ViewerSource != 0 || atEnd) {
        ctx_.seams.beeper->beep();
        return;
    }
    const int target = current + direction;
    // lastStep_ is set before readAhead, so the look-ahead favours the direction just taken.
    lastStep_ = direction;
    ShowPic(ctx_.list.path(target));
    // Made current after the picture is shown; this raises the list's selection event.
    ctx_.list.setCurrentRow(target);
    readAhead();
}

void frmPic::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        step(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step(1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void frmPic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        mImg2->popup(event->globalPosition().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

void frmPic::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        close();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

bool frmPic::eventFilter(QObject* watched, QEvent* event) {
    // Only the picture's events are filtered; the window's own events go to its handlers.
    if (watched != Image1)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            mImg2->popup(mouse->globalPosition().toPoint());
            return true;
        }
        // Panning starts only while "原始大小" is marked; a left press is swallowed either way.
        if (mouse->button() == Qt::LeftButton && mImgSB->isChecked()) {
            panArmed_ = true;
            Image1->setCursor(Qt::ClosedHandCursor);
            panStart_ = mouse->position().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->buttons() & Qt::LeftButton) && panArmed_) {
            const QPoint delta = mouse->position().toPoint() - panStart_;
            // panStart_ is in the view's coordinates and the view moves with the pointer, so each
            // move applies only the newest offset and the pressed point of the picture stays under
            // the pointer; panned decides the resulting rectangle.
            Image1->setGeometry(panned(Image1->geometry(), screenSize(), delta));
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && panArmed_)
            Image1->unsetCursor();
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            close();
        return true;
    case QEvent::Wheel:
        // The wheel filter sits on the window, and a wheel event ignored by the picture
        // does not reach it by itself.
        QCoreApplication::sendEvent(this, event);
        return true;
    default:
        return false;
    }
}

void frmPic::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!fitted_.ok())
        return;
    // A resize keeps the chosen layout: at its own size the picture is placed again, otherwise it
    // is refitted, which also resets the marks.
    if (actualSize_)
        Image1->setGeometry(actualSize(fitted_.sourceSize, screenSize()));
    else
        ShowAll();
}

// Setting unloaded_ first makes the closeEvent that close raises skip unload, so the temporary
// bitmap and the read-ahead remain for the window that replaces this one.
void frmPic::dismiss() {
    unloaded_ = true;
    stopSlideshow();
    close();
}

void frmPic::unload() {
    // unload runs only once, whether closeEvent or dismiss reaches it first.
    if (unloaded_)
        return;
    unloaded_ = true;
    stopSlideshow();
    readAhead_.clear();
    const QString temp = ctx_.tempPicture();
    if (QFile::exists(temp))
        QFile::remove(temp);
    // redrawPic may be unset, in which case no redraw is asked for.
    if (ctx_.redrawPic)
        ctx_.redrawPic();
}

void frmPic::closeEvent(QCloseEvent* event) {
    unload();
    QWidget::closeEvent(event);
    // closed is emitted only after unload and the base handling have run.
    emit closed();
}

} // namespace mevo
