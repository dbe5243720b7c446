#pragma once

#include "viewer/frm_pic.h"
#include "viewer/screensaver_inhibitor.h"
#include "viewer/viewer_picture.h"
#include "viewer/wallpaper.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>

class QWidget;

namespace mevo {

// Opens the full-screen viewer for the main window and keeps what outlives one opening:
// the slideshow position, the pictures read ahead, the screen saver hold of a running
// slideshow and the wallpaper being set.
class ViewerController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window: the viewer is fitted to its screen and goes with it.
    ViewerController(ViewerContext context, QWidget* window, QObject* parent = nullptr);
    // Waits for a wallpaper still being set.
    ~ViewerController() override;

    // Opens the viewer on the source ViewerSource names, with the slideshow entry enabled
    // for the list. Modal: returns when the viewer has closed. A viewer already open is
    // replaced. When the first picture cannot be shown the viewer closes at once (its
    // unload steps run) and is never shown.
    void open(bool modal);
    // The open viewer; null when none is open.
    frmPic* viewer() const { return viewer_; }
    // Closes the open viewer as the user would.
    void closeViewer();

    // How a modal viewer is shown: until it closes, in a local event loop, unless replaced
    // (an empty function puts that back). Tests show it without blocking and drive it
    // before returning.
    using ModalShow = std::function<void(frmPic&)>;
    void setModalShow(ModalShow show);

    // The slideshow position: the entry the next tick shows, modulo the list's count.
    int slideCounter() const { return slideCounter_; }
    void setSlideCounter(int value) { slideCounter_ = value; }

    PictureReadAhead& readAhead() { return readAhead_; }
    ScreenSaverInhibitor& screenSaver() { return inhibitor_; }

    // Makes the viewer's picture the desktop wallpaper: "平铺" (0), "拉伸" (1), "居中" (2).
    // The file is chosen and written now, the desktop is set on a worker thread and the
    // outcome goes to the status line.
    void setWallpaper(frmPic& viewer, int mode);
    // Nothing is being set.
    bool wallpaperIdle() const { return wallpaperJobs_ == 0; }

    // Replaces the desktop named by XDG_CURRENT_DESKTOP.
    void setDesktop(DesktopKind desktop) { desktop_ = desktop; }

signals:
    // A wallpaper was set or could not be (the status line says which).
    void wallpaperDone(bool ok);

private:
    void defaultModalShow(frmPic& viewer);
    // The file the desktop is given; empty (and the status line told) when there is none.
    // `copy` is set when the file is one of the program's copies.
    QString wallpaperFile(frmPic& viewer, bool& copy);

    ViewerContext ctx_;
    QWidget* window_;
    QPointer<frmPic> viewer_;
    ModalShow modalShow_;
    int slideCounter_ = 0;
    PictureReadAhead readAhead_;
    ScreenSaverInhibitor inhibitor_;
    std::optional<DesktopKind> desktop_;
    QThreadPool wallpaperPool_;
    int wallpaperJobs_ = 0;
};

} // namespace mevo
