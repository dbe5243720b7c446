#pragma once

#include "app/frm_profiles.h"
#include "batch/output_settings.h"
#include "batch/profile.h"
#include "core/app_state.h"
#include "core/hosted_space.h"
#include "core/seams.h"
#include "engine/render_settings.h"

#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <QVector>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;

namespace mevo {

class CaptionPanel;
class HandleShape;
class PictureBox;
class RunController;
class PictureListController;
class PreviewController;
class SecretStore;
class SettingsStore;
class SkinControl;
class ViewerController;

// What the main window works with; all of it outlives the window.
struct MainContext {
    AppState& state;
    SettingsStore& settings;
    SecretStore& secrets;
    Seams seams;
    HostedSpace hosted;
};

// The main window: creates every control and menu of the layout, runs the load step and
// routes events to the subsystems. Controls carry their layout names as member and object
// names so that the subsystems and the tests find them.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(MainContext context, QWidget* parent = nullptr);
    ~frmMain() override;

    // The only writer of the status line.
    void ShowStatus(const QString& text);
    // What the status line shows for a text: past 120 characters the text is cut to its
    // first 230 and "..." is appended.
    static QString statusLineText(const QString& text);

    MainContext& context() { return ctx_; }
    AppState& state() { return ctx_.state; }

    // The version box's text: caption, maker, release date.
    QString versionBoxText() const;
    void showVersionBox();
    void showOptions();
    void showOutputSettings();
    // "输出方案…": the profiles window over profilesFolder().
    void showProfiles();
    // What the profiles window works with: the folder, this window's settings, the ticks.
    ProfilesContext profilesContext();
    // The start button's tip names the profiles a run makes (none: the window's settings).
    void showRunProfiles();
    // Where the profiles window keeps the profiles: "profiles" beside the settings file.
    QString profilesFolder() const;

    // The window's settings as one profile (without a name): the controls, what AppState
    // keeps of the effect menu and the watermarks, the quality and the output settings.
    Profile currentProfile() const;
    // Puts a profile into the controls, AppState and the output settings, and stores the
    // settings their own dialogs store (the text watermark, the quality, "输出设置…"). A
    // border or watermark picture that is missing is left out; returns what was left out,
    // one line each.
    QStringList applyProfile(const Profile& profile);
    // Skin menu click with the item's index (the skin number).
    void mSkin_Click(int index);
    // Border list click: the preview's controller chooses the border.
    void cmbBK_Click();

    // Files and folders given to the program from outside (its arguments, a later start's
    // files): into the picture list as the add commands put them.
    void openPaths(const QStringList& paths);
    // Shows the window in front: restored if minimised, raised and activated (a modal
    // window of its own stays in front of it).
    void bringToFront();
    // The files a later start of the program handed over: opened, and the window in front.
    void takeLaterStartPaths(const QStringList& paths);

    // Where the maker's web pages live: the setting MakerBase, else the hosted web host.
    QString makerBase() const;

    // Everything the picture pipeline reads, taken from the controls and the state now.
    RenderSettings renderSettings() const;

    // Panels
    CaptionPanel* NiceContainr1 = nullptr;
    CaptionPanel* NiceContainr2 = nullptr;
    CaptionPanel* NiceContainr3 = nullptr;
    CaptionPanel* NiceContainr4 = nullptr;
    CaptionPanel* NiceContainr5 = nullptr;
    SkinControl* NiceForm1 = nullptr;

    // 1. pictures
    QPushButton* cmdAdds = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdClr = nullptr;
    QPushButton* cmdDel = nullptr;
    // 2. size
    QCheckBox* chkResize = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtW = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtH = nullptr;
    // 3. watermarks and border
    QCheckBox* chkInfoTxt = nullptr;
    QLabel* Label2[2] = {nullptr, nullptr};
    QComboBox* cmbPos = nullptr;
    QCheckBox* chkInfoImg = nullptr;
    QComboBox* cmbPosImg = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* cmbBK = nullptr;
    // 4. output
    QLabel* Label9 = nullptr;
    QComboBox* cmbEncode = nullptr;
    QCheckBox* chkRM = nullptr;
    QLineEdit* txtFileName = nullptr;
    QLabel* Label11 = nullptr;
    QCheckBox* chkFtp = nullptr;
    QPushButton* cmdODir = nullptr;
    // 5. done
    QPushButton* cmdDone = nullptr;
    QPushButton* cmdStop = nullptr;
    // list
    QFrame* Frame1 = nullptr;
    QListView* lstFile = nullptr;
    QCheckBox* Check2 = nullptr;
    // preview
    QFrame* Frame3 = nullptr;
    PictureBox* picImg = nullptr;
    QLabel* imgM = nullptr;
    HandleShape* lblPos = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtPicTxt = nullptr;
    QCheckBox* chkView = nullptr;
    QPushButton* cmdShowReal = nullptr;
    PictureBox* picBak = nullptr;
    PictureBox* picM = nullptr;
    // information bar and status line
    QFrame* Frame7 = nullptr;
    QLabel* lFile = nullptr;
    QLabel* lTxt = nullptr;
    QLabel* lSY = nullptr;
    QLabel* lOut = nullptr;
    QLabel* lInfo = nullptr;

    // The two hidden drawing surfaces of the pipeline.
    QImage WorkSurface;
    QImage SpareSurface;
    // What the output settings window keeps (read from the settings at load).
    OutputSettings outputSettings;
    // Flags shared by the batch run and the preview.
    bool StopRequested = false;
    bool PreviewOff = false;

    // Menus
    QMenu* mF = nullptr;
    QAction* mAddDir = nullptr;
    QAction* mAddFile = nullptr;
    QAction* mDelFile = nullptr;
    QAction* mUndoDel = nullptr;
    QAction* mClear = nullptr;
    QAction* mFChangeCode = nullptr;
    QAction* mFBrows = nullptr;
    QAction* mExit = nullptr;
    QMenu* mT = nullptr;
    QAction* mSetTxt = nullptr;
    QAction* mSetImg = nullptr;
    QAction* mTODir = nullptr;
    QMenu* mSSkin = nullptr;
    QMap<int, QAction*> mSkin; // by skin number
    QAction* mTOption = nullptr;
    QAction* mTOutput = nullptr;
    QAction* mTProfiles = nullptr;
    QMenu* mP = nullptr;
    QAction* mPO1 = nullptr;
    QAction* mPO2 = nullptr;
    QMenu* mPR = nullptr;
    QVector<QAction*> mPRT; // indexed from 0, the separator counts
    QMenu* mPC = nullptr;
    QVector<QAction*> mPCR; // likewise
    QAction* mOptMH = nullptr;
    QMenu* mN = nullptr;
    QAction* mSetFtp = nullptr;
    QAction* mNMySpace = nullptr;
    QAction* mNTaoBao = nullptr;
    QAction* mNPP = nullptr;
    QAction* mNYouA = nullptr;
    QAction* mNEQu = nullptr;
    QMenu* mH = nullptr;
    QAction* mReadMe = nullptr;
    QAction* mHWeb = nullptr;
    QAction* mBBS = nullptr;
    QAction* mHNewVer = nullptr;
    QAction* mAbout = nullptr;
    QMenu* mLst = nullptr; // the list's pop-up menu, never in the menu bar
    QAction* mDel = nullptr;
    QAction* mUndoDelFile = nullptr;
    QAction* mClr = nullptr;

    // The picture list: lstFile's entries, its commands, drops and the chooser window.
    std::unique_ptr<PictureListController> pictureList;
    // The batch run and what surrounds it: start, stop, output folder, network settings.
    std::unique_ptr<RunController> runs;
    // The preview pane, the watermark and border controls, the text watermark dialog and
    // the effect menu.
    std::unique_ptr<PreviewController> preview;
    // The full-screen viewer, its slideshow, the clipboard and the wallpaper.
    std::unique_ptr<ViewerController> viewer;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createMenus();
    void Form_Load();
    void colourPass();
    void fillBorderList();

    MainContext ctx_;
    QWidget* client_ = nullptr;
};

// The window caption as laid out and with the version.
inline const QString kMainCaption = QStringLiteral("Mevo图片批处理");
inline constexpr int kVersionMajor = 3;
inline constexpr int kVersionMinor = 4;

} // namespace mevo
