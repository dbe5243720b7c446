/*
 * Creates and wires each full-screen frmPic for the main window, and keeps what lives across
 * viewers: the read-ahead cache, the slide counter handed to each viewer, the screen saver
 * inhibitor and a one-thread pool for wallpaper jobs. open() replaces any previous viewer,
 * connects its closed, slideshow and wallpaper signals, and shows it either through modalShow_ or
 * directly full screen. Setting a wallpaper happens in two halves. wallpaperFile() picks or writes
 * the file on the calling thread, then setDesktopWallpaper runs on the pool. The finished handler
 * removes or keeps copies, reports to the status line and emits wallpaperDone.
 */
#include "viewer/viewer_controller.h"

#include "core/atomic_file.h"
#include "engine/encoders.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace mevo {

namespace {

const QString kWallpaperSet = QStringLiteral("【提示】已设为桌面墙纸。");
const QString kWallpaperFailed = QStringLiteral("【错误提示】不能设为桌面墙纸：%1。");
const QString kNothingOnScreen = QStringLiteral("屏幕上没有图片");
const QString kSlideshowReason = QStringLiteral("幻灯片模式");

} // namespace

ViewerController::ViewerController(ViewerContext context, QWidget* window, QObject* parent)
    : QObject(parent), ctx_(std::move(context)), window_(window) {
    // An empty function installs defaultModalShow, so modalShow_ is never empty when open() calls
    // it.
    setModalShow({});
    // One desktop change at a time, in the order asked.
    wallpaperPool_.setMaxThreadCount(1);
}

ViewerController::~ViewerController() {
    // The open viewer is dismissed and deleted here directly rather than closed. WA_DeleteOnClose
    // would only delete it when the event loop next runs.
    if (frmPic* v = viewer_) {
        v->dismiss();
        delete v;
    }
    // Blocks until every queued or running wallpaper job has returned, so no job is still using
    // the pool when it is destroyed.
    wallpaperPool_.waitForDone();
}

void ViewerController::open(bool modal) {
    if (viewer_) {
        // The open viewer steps aside without its unload steps: the temporary picture the
        // new one may show must stay.
        viewer_->dismiss();
    }
    auto* v = new frmPic(ctx_, readAhead_, slideCounter_, window_);
    // A closed viewer frees itself; viewer_ is a QPointer, so it reads null once the window is
    // gone.
    v->setAttribute(Qt::WA_DeleteOnClose);
    viewer_ = v;
    // Closed is closed, though the window is deleted only when the event loop next runs.
    connect(v, &frmPic::closed, this, [this, v] {
        // A replaced viewer that closes later must not clear the pointer to its successor.
        if (viewer_ == v)
            viewer_ = nullptr;
    });
    connect(v, &frmPic::slideshowChanged, this, [this](bool running) {
        // A running slideshow holds the screen saver off; stopping it gives the hold back.
        if (running)
            inhibitor_.inhibit(kSlideshowReason);
        else
            inhibitor_.release();
    });
    // The index is passed through unchecked; setWallpaper ignores any value outside 0 to 2.
    connect(v, &frmPic::wallpaperRequested, this, [this, v](int mode) { setWallpaper(*v, mode); });
    // The slideshow entry is enabled only when ViewerSource is 0.
    v->mSLD->setEnabled(ctx_.state.ViewerSource == 0);
    if (!v->Form_Load()) {
        // close() rather than dismiss(), so the viewer's unload steps run; the window is never
        // shown.
        v->close();
        return;
    }
    if (modal) {
        v->setWindowModality(Qt::ApplicationModal);
        // The default modalShow_ returns only after the viewer has closed; a non-modal open
        // returns at once.
        modalShow_(*v);
        return;
    }
    v->showFullScreen();
    v->activateWindow();
    v->setFocus();
}

void ViewerController::setModalShow(ModalShow show) {
    if (show)
        modalShow_ = std::move(show);
    else
        modalShow_ = [this](frmPic& v) { defaultModalShow(v); };
}

void ViewerController::defaultModalShow(frmPic& viewer) {
    // Showing and activating can let the viewer close, and be deleted, before exec(). If it is
    // already gone or hidden, exec() would wait for a closed signal that has already passed.
    const QPointer<frmPic> alive = &viewer;
    QEventLoop loop;
    connect(&viewer, &frmPic::closed, &loop, &QEventLoop::quit);
    viewer.showFullScreen();
    viewer.activateWindow();
    viewer.setFocus();
    if (!alive.isNull() && viewer.isVisible())
        loop.exec();
}

void ViewerController::closeViewer() {
    if (viewer_)
        viewer_->close();
}

QString ViewerController::wallpaperFile(frmPic& viewer, bool& copy) {
    // Stays false unless writeCopy actually writes a file.
    copy = false;
    const QString folder = ctx_.programFolder();
    auto writeCopy = [&](const QByteArray& bytes) -> QString {
        // One number above the largest SWPIC copy already in the program folder.
        const QString target = nextWallpaperCopy(folder);
        const WriteOutcome w = writeFileAtomically(target, bytes);
        if (!w.ok) {
            ctx_.showStatus(kWallpaperFailed.arg(QStringLiteral("不能写入 %1 %2").arg(target, w.reason)));
            return {};
        }
        copy = true;
        return target;
    };

    if (ctx_.state.ViewerSource != 0) {
        // The processed preview's bitmap is deleted when the viewer closes: the desktop gets
        // a copy that stays.
        QFile temp(ctx_.tempPicture());
        // A missing or unreadable temporary picture is reported as nothing on screen.
        if (!temp.open(QIODevice::ReadOnly)) {
            ctx_.showStatus(kWallpaperFailed.arg(kNothingOnScreen));
            return {};
        }
        return writeCopy(temp.readAll());
    }
    const QString current = ctx_.state.CurrentImagePath;
    // A .bmp is handed over as it is, with copy false, so it is never deleted or counted among the
    // copies. The test is case-sensitive on the last four characters: "A.BMP" is re-encoded.
    if (current.right(4) == QLatin1String(".bmp"))
        return current;
    // Encoding the full picture runs on the calling thread, so a wait cursor is shown for its
    // duration.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QByteArray bmp = encodeBmp24(viewer.fullPicture());
    QGuiApplication::restoreOverrideCursor();
    // An empty encoding means there was no full picture to encode.
    if (bmp.isEmpty()) {
        ctx_.showStatus(kWallpaperFailed.arg(kNothingOnScreen));
        return {};
    }
    return writeCopy(bmp);
}

void ViewerController::setWallpaper(frmPic& viewer, int index) {
    const std::optional<WallpaperMode> mode = wallpaperModeFromIndex(index);
    // An unknown index returns without a status message or wallpaperDone.
    if (!mode)
        return;
    bool copy = false;
    const QString file = wallpaperFile(viewer, copy);
    if (file.isEmpty()) {
        // wallpaperFile has already put the reason on the status line.
        emit wallpaperDone(false);
        return;
    }
    // A desktop set through setDesktop() takes precedence over XDG_CURRENT_DESKTOP.
    const DesktopKind desktop = desktop_.value_or(currentDesktop());
    const QString folder = ctx_.programFolder();
    // Counted before the job starts and uncounted in the finished handler, so wallpaperIdle() is
    // false from here until the outcome has been reported.
    ++wallpaperJobs_;
    auto* watcher = new QFutureWatcher<WallpaperOutcome>(this);
    // file, copy and folder are captured by copy; the handler runs on this object's thread after
    // the job ends.
    connect(watcher, &QFutureWatcher<WallpaperOutcome>::finished, this, [=, this] {
        watcher->deleteLater();
        const WallpaperOutcome outcome = watcher->result();
        --wallpaperJobs_;
        if (outcome.ok) {
            // The desktop now shows this file; earlier copies are no one's any more.
            if (copy)
                removeEarlierWallpaperCopies(folder, file);
            ctx_.showStatus(kWallpaperSet);
        } else {
            // The desktop keeps the wallpaper it had, and with it the file it shows.
            if (copy)
                QFile::remove(file);
            ctx_.showStatus(kWallpaperFailed.arg(outcome.reason));
        }
        emit wallpaperDone(outcome.ok);
    });
    // The pool has one thread, so jobs set the desktop one at a time in the order they were asked.
    watcher->setFuture(QtConcurrent::run(
        &wallpaperPool_, [desktop, file, m = *mode] { return setDesktopWallpaper(desktop, file, m); }));
}

} // namespace mevo
