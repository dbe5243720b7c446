#pragma once

#include "core/app_state.h"
#include "core/seams.h"
#include "core/settings.h"
#include "engine/render_settings.h"
#include "preview/preview_renderer.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QWidget;

namespace mevo {

class PictureListController;
class frmTxtSet;

// The main window's controls the preview works with; all of them outlive the controller.
struct PreviewControls {
    QWidget* window = nullptr; // frmMain: parent of the dialogs
    // The pane, the picture shown in it (stretched over its display rectangle) and the
    // placement handle.
    QWidget* picImg = nullptr;
    QLabel* imgM = nullptr;
    QWidget* lblPos = nullptr;
    QLineEdit* txtW = nullptr;
    QLineEdit* txtH = nullptr;
    QCheckBox* chkView = nullptr;
    QLineEdit* txtPicTxt = nullptr;
    QPushButton* cmdShowReal = nullptr;
    QAction* mFBrows = nullptr;
    // Watermarks and border
    QCheckBox* chkInfoTxt = nullptr;
    QComboBox* cmbPos = nullptr;
    QCheckBox* chkInfoImg = nullptr;
    QComboBox* cmbPosImg = nullptr;
    QComboBox* cmbBK = nullptr; // entries keep their border file's path as item data
    QLabel* lTxt = nullptr;
    QLabel* lSY = nullptr;
    QAction* mSetTxt = nullptr;
    QAction* mSetImg = nullptr;
    // The effect menu; mPRT and mPCR are indexed by the value they store, separators included.
    QAction* mPO1 = nullptr;
    QAction* mPO2 = nullptr;
    QVector<QAction*> mPRT;
    QVector<QAction*> mPCR;
    QAction* mOptMH = nullptr;
};

// What the preview needs from the program around it.
struct PreviewContext {
    AppState& state;
    Seams seams;
    PictureListController& list;
    std::function<void(const QString&)> showStatus;
    SettingWriter writeSetting;
    std::function<QString()> programFolder;
    // Everything the pipeline reads from the controls and the state, as it is now.
    std::function<RenderSettings()> renderSettings;
    // The main window's work surface and live-preview flag.
    QImage& workSurface;
    bool& previewOff;
    // Opens the maker's page that offers more border pictures (the border list's last entry).
    std::function<void()> openMoreBorders;
};

// The preview pane of the main window and everything that steers it: the list selection
// shown with every setting applied, the live-preview switch, stepping with the arrow keys
// and the wheel, the full-screen preview, the watermark switches and positions, dragging
// the placement handle, the border list, the caption box, the text watermark dialog and
// the effect menu.
//
// The pipeline runs on a thread of its own and only for the newest request (see
// PreviewRenderer): the window never waits for it, and whatever the user changes while a
// picture is being made is in the next one.
class PreviewController : public QObject {
    Q_OBJECT
public:
    PreviewController(const PreviewControls& controls, PreviewContext context, QObject* parent = nullptr);
    ~PreviewController() override;

    // The list's selection: shows the entry's information on the status line, fits its
    // display rectangle and makes its preview; puts its caption into the caption box.
    void showEntry(int row);
    // The list's Click for the current entry; nothing without one.
    void lstFile_Click();
    // Makes the current entry's preview again at the displayed size, with the settings as
    // they are now. Nothing without a current entry or a picture in the pane.
    void ReDrawPic();
    void chkView_Click();
    void cmdShowReal_Click();
    void mFBrows_Click();

    // Watermarks and border.
    void chkInfoTxt_Click();
    void chkInfoImg_Click();
    void mSetTxt_Click();
    void mSetImg_Click();
    void cmbPos_Click();
    void cmbPosImg_Click();
    void cmbBK_Click();
    void txtPicTxt_Change();
    // The watermark switches, position lists and AppState were set from outside (an output
    // profile was loaded): the information bar, the lists' enabled states and the effect
    // menu's marks follow them, and the preview is made again.
    void settingsLoaded();

    // The effect menu.
    void mPO1_Click();
    void mPO2_Click();
    void mPRT_Click(int index);
    void mPCR_Click(int index);
    void mOptMH_Click();

    // The display rectangle in force, in the pane's pixels.
    QRectF displayRect() const { return shownRect_; }
    // Whether the pane holds a picture (the one shown or the one being made for it).
    bool hasPicture() const { return hasPicture_; }
    // Nothing is being made for the pane and nothing waits.
    bool isIdle() const { return renderer_.isIdle(); }

    // Filled by the viewer: shows the full-screen viewer, which reads ViewerSource when it
    // opens. Modal for the full-screen preview (returns when the viewer has closed),
    // modeless for browsing the list. Does nothing until then.
    std::function<void(bool modal)> openViewer;

    // How the text watermark dialog is shown; exec() unless replaced. Tests show it with
    // open() and drive it with clicks and keys before returning.
    using TextDialogShow = std::function<void(frmTxtSet&)>;
    void setTextDialogShow(TextDialogShow show) { textDialogShow_ = std::move(show); }

    // Renders the picture now, on this thread, with the settings as they are, and keeps
    // what the pipeline leaves for the window: its status text on the status line and the
    // picture on the work surface. Does nothing while the live preview is off. A picture
    // that fails leaves nothing on the work surface, so nothing of it can be saved.
    RenderResult funImgDone(const QString& path);

    // The temporary picture of the full-screen preview, in the program folder.
    QString tempPicturePath() const;

signals:
    // A picture reached the pane, or the pane was emptied because it could not be made.
    void previewShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectEvents();
    void status(const QString& text) const;
    // The pane's size in pixels.
    QSizeF paneSize() const;
    void requestProcessed(int row, double width, bool refit);
    void applyOutcome(const PreviewOutcome& outcome);
    // The output settings make the picture something other than the source scaled to the
    // output width (a canvas, another fit, a watermark sized by the width, sharpening): the
    // preview is made at the output size and shown fitted to the pane.
    bool shapedByOutputSettings() const;
    void keep(const RenderResult& result);
    // funImgDone without the live-preview switch (the full-screen preview always renders).
    RenderResult renderAndKeep(const QString& path);
    void emptyPane();
    // "Refresh the preview if shown" of the watermark controls.
    void refreshIfShown();
    // "Rebuild the preview if shown" of the effect menu.
    void rebuildIfShown();

    bool previewKeyPress(QKeyEvent* event);
    bool pictureMouse(QEvent::Type type, QMouseEvent* event);
    void storeDragPoint(QPointF inPane);
    void moveHandle(QPointF inPane);
    void startBlink();
    bool customChosen() const;
    void positionClick(QComboBox* box, bool pictureMark);

    void showTextDialog();
    void chooseMarkPicture();

    void showEffectMarks();

    PreviewControls c_;
    PreviewContext ctx_;
    PreviewRenderer renderer_;
    TextDialogShow textDialogShow_;

    bool hasPicture_ = false;
    // The rectangle the next picture is shown in, and the one the pane shows now.
    QRectF rect_;
    QRectF shownRect_;

    QTimer blinkTimer_;
    int blinkPhase_ = 0;

    int rotateMark_ = -1; // the checked item of mPRT, -1 none
    int colourMark_ = -1; // likewise for mPCR
};

} // namespace mevo
