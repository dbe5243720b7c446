#pragma once

#include "core/app_state.h"
#include "core/seams.h"
#include "viewer/viewer_picture.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;

namespace mevo {

// The picture list of the main window as the viewer steps through it (positions from 0).
struct ViewerList {
    std::function<int()> count;
    std::function<QString(int)> path;
    // The current entry; -1 when there is none.
    std::function<int()> currentRow;
    // Makes the entry current and raises the list's selection event.
    std::function<void(int)> setCurrentRow;
};

// What the viewer needs from the program around it.
struct ViewerContext {
    AppState& state;
    Seams seams;
    ViewerList list;
    std::function<void(const QString&)> showStatus;
    // The main window's preview refresh, called when the viewer closes.
    std::function<void()> redrawPic;
    // The processed preview's temporary bitmap in the program folder.
    std::function<QString()> tempPicture;
    // The program's writable folder (the wallpaper copies go there).
    std::function<QString()> programFolder;
};

// The picture on the viewer's screen: drawn over its whole rectangle, scaled when the
// rectangle is not the picture's size.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

// The full-screen viewer: one picture on the whole screen, fitted or at its own size and
// then panned with the mouse, stepped through the picture list with the arrow keys and the
// wheel, a slideshow over the list, and a context menu that also copies the picture and
// makes it the desktop wallpaper. One instance serves one opening: the opener sets
// ViewerSource, makes the window, enables mSLD, runs Form_Load and shows it when that
// succeeded. Every way of closing runs the unload steps: the temporary bitmap of the
// processed preview is deleted and the main window redraws its preview.
class frmPic : public QWidget {
    Q_OBJECT
public:
    // The slideshow position outlives the window: `slideCounter` belongs to the opener.
    frmPic(ViewerContext& context, PictureReadAhead& readAhead, int& slideCounter, QWidget* parent = nullptr);
    ~frmPic() override;

    // Shows the first picture: the list's current picture, or the processed preview. False
    // when it cannot be shown; the caller then closes the window without showing it.
    bool Form_Load();
    // Shows the picture file fitted to the screen. False when it cannot be loaded: the
    // screen is then empty.
    bool ShowPic(const QString& path);
    // Fits the picture on screen to the screen ("适合屏幕").
    void ShowAll();
    // Shows the picture at its own size ("原始大小").
    void mImgSB_Click();
    // Starts or stops the slideshow ("幻灯片模式").
    void mSLD_Click();
    // One slideshow step.
    void Timer1_Timer();
    // Puts the picture on screen, at its own size, on the clipboard ("复制图像").
    void mImgCopy_Click();

    // The file of the picture on screen; empty while the screen is empty.
    QString shownPath() const { return shownPath_; }
    // The picture on screen at its own size (loaded now if only a smaller copy is held);
    // null while the screen is empty or when it cannot be loaded.
    QImage fullPicture();
    bool slideshowRunning() const { return Timer1.isActive(); }
    // The screen the pictures are fitted to: the window's own size.
    QSize screenSize() const { return size(); }
    // The pictures the viewer will probably show next.
    QStringList upcoming() const;

    // Closes the window without the unload steps: for an opener that replaces it.
    void dismiss();

    PictureView* Image1 = nullptr;
    QTimer Timer1;
    QMenu* mImg2 = nullptr;
    QAction* mImgSA = nullptr;
    QAction* mImgSB = nullptr;
    QAction* mSLD = nullptr;
    QAction* mImgCopy = nullptr;
    QMenu* mImgSetD = nullptr;
    QAction* mImgSetD0 = nullptr;
    QAction* mImgSetD1 = nullptr;
    QAction* mImgSetD2 = nullptr;
    QAction* mImgClose = nullptr;

signals:
    // The window closed (after its unload steps).
    void closed();
    // The slideshow started or stopped.
    void slideshowChanged(bool running);
    // "平铺" (0), "拉伸" (1) or "居中" (2) was chosen.
    void wallpaperRequested(int mode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenu();
    void setMarks(bool fitted);
    void step(int direction);
    void stopSlideshow();
    void emptyScreen();
    void unload();
    void readAhead();

    ViewerContext& ctx_;
    PictureReadAhead& readAhead_;
    int& slideCounter_;

    // The picture on screen: as fitted to the screen, and at its own size once needed.
    ViewerPicture fitted_;
    QImage full_;
    QString shownPath_;
    bool actualSize_ = false; // the last layout was "原始大小"

    bool panArmed_ = false;
    QPoint panStart_; // pointer position on the picture at the press
    bool unloaded_ = false;
    int lastStep_ = 1; // the direction of the last step, read ahead first
};

// The viewer's background colour.
inline constexpr QRgb kViewerBackground = 0xff000000;

} // namespace mevo
