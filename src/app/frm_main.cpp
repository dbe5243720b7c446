/*
 * Builds the main batch-processing window. createControls places every widget at layout positions
 * given in twips, createMenus builds the menu bar and the list's context menu, and Form_Load fills
 * the lists and reads AppState from the settings store. Only after that are the picture list,
 * preview and viewer controllers made, each handed the widgets and callbacks into this window. The
 * order matters: Form_Load already calls cmbBK_Click, which does nothing until the preview exists,
 * and both preview and viewer reach the file list through the picture list controller.
 * currentProfile and applyProfile copy a profile out of and back into the controls and AppState,
 * and the profiles dialog gets both as callbacks.
 */
#include "app/frm_main.h"

#include "app/frm_option.h"
#include "app/frm_output.h"
#include "app/frm_profiles.h"
#include "app/picture_box.h"
#include "app/run_controller.h"
#include "batch/run_completion.h"
#include "core/program_folder.h"
#include "core/rounding.h"
#include "core/settings_store.h"
#include "engine/pipeline.h"
#include "look/button_painter.h"
#include "look/caption_panel.h"
#include "look/skin_control.h"
#include "look/twips.h"
#include "picturelist/picture_list_controller.h"
#include "preview/preview_controller.h"
#include "shell/web_links.h"
#include "viewer/viewer_controller.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace mevo {

namespace {

const QString kCopyright =
    QStringLiteral("【提示】Mevo图片批处理 版权所有(C) 2009-2026 Mevo工作室。欢迎使用！");
const QString kMaker = QStringLiteral("Mevo工作室");
const QString kReleaseDate = QStringLiteral("发布日期:2009年2月8日");
// The border list always starts with this entry at index 0 and ends with kMoreBorders;
// fillBorderList builds it that way and applyProfile relies on both ends.
const QString kNoBorder = QStringLiteral("无边框");
const QString kMoreBorders = QStringLiteral("下载更多边框...");

QLabel* fixedLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                   int height) {
    auto* l = make<QLabel>(parent, name, left, top, width, height);
    l->setText(text);
    return l;
}

// Makes a widget of any type with setText, places it through make at the given box, and sets its
// caption; buttons, check boxes and text boxes are all made this way.
template <typename W>
W* captioned(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
             int height) {
    auto* w = make<W>(parent, name, left, top, width, height);
    w->setText(text);
    return w;
}

// Not editable, so only the listed entries can be chosen.
QComboBox* dropDown(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* c = make<QComboBox>(parent, name, left, top, width, height);
    c->setEditable(false);
    // The layout's lists are narrow (42 px for "JPG"): a slim arrow leaves room for the text.
    c->setStyleSheet(QStringLiteral("QComboBox { padding: 0px 1px 0px 3px; }"
                                    "QComboBox::drop-down { width: 13px; }"));
    return c;
}

// Both roles are set, so the colour shows whichever role the widget paints its background with;
// autofill makes it paint that colour instead of its parent's background.
void setBackground(QWidget* w, QColor colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Button, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// A text box claims the standard editing keys for itself before the menus see them, Ctrl+Z
// among them. In this window Ctrl+Z is also the menu's "取消旋转": a box keeps it only while
// it has typing to undo, otherwise it goes on to the menu.
class UndoKeyToMenu : public QObject {
public:
    using QObject::QObject;

protected:
    // Only ShortcutOverride is handled: it is the step where a focused widget claims a key before
    // shortcuts are matched. Every other event is left to the box.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const auto* box = qobject_cast<QLineEdit*>(watched);
        // A box with typing to undo keeps Ctrl+Z: returning false lets its own override accept the
        // key, and the typing is undone instead of the rotation.
        if (!box || key->keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_Z) ||
            box->isUndoAvailable())
            return false;
        key->ignore(); // not overridden: the shortcut runs
        // Returning true keeps the box from seeing the override, so it cannot accept the key back.
        return true;
    }
};

// The client area of the main window (inside the frame and below the menu bar).
constexpr int kClientWidth = 723;
// Form_Load adds the menu bar's height to this for the window's fixed size.
constexpr int kClientHeight = 551;

} // namespace

frmMain::frmMain(MainContext context, QWidget* parent) : QMainWindow(parent), ctx_(std::move(context)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kMainCaption);
    // No maximise hint, so the title bar shows no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    createControls();
    createMenus();
    // The filter is installed on the text boxes createControls has made; a box added to client_
    // later would need its own call.
    auto* undoKey = new UndoKeyToMenu(this);
    for (QLineEdit* box : client_->findChildren<QLineEdit*>())
        box->installEventFilter(undoKey);
    // Runs after both create functions, since it fills the drop-down lists and ticks a skin menu
    // entry made there.
    Form_Load();
    // The picture list controller comes first: the preview takes it by reference and the viewer
    // reads the list through it.
    pictureList = std::make_unique<PictureListController>(
        PictureListControls{this, cmdAdds, cmdAdd, cmdClr, cmdDel, lstFile, lFile, mAddDir, mAddFile,
                            mDelFile, mUndoDel, mClear, mLst, mDel, mUndoDelFile, mClr, picImg, imgM},
        PictureListContext{
            ctx_.state, ctx_.seams, [this](const QString& text) { ShowStatus(text); },
            [this](Setting key, const QString& value) { return ctx_.settings.setText(key, value); },
            &programFolder});
    PreviewControls previewControls;
    previewControls.window = this;
    previewControls.picImg = picImg;
    previewControls.imgM = imgM;
    previewControls.lblPos = lblPos;
    previewControls.txtW = txtW;
    previewControls.txtH = txtH;
    previewControls.chkView = chkView;
    previewControls.txtPicTxt = txtPicTxt;
    previewControls.cmdShowReal = cmdShowReal;
    previewControls.mFBrows = mFBrows;
    previewControls.chkInfoTxt = chkInfoTxt;
    previewControls.cmbPos = cmbPos;
    previewControls.chkInfoImg = chkInfoImg;
    previewControls.cmbPosImg = cmbPosImg;
    previewControls.cmbBK = cmbBK;
    previewControls.lTxt = lTxt;
    previewControls.lSY = lSY;
    previewControls.mSetTxt = mSetTxt;
    previewControls.mSetImg = mSetImg;
    previewControls.mPO1 = mPO1;
    previewControls.mPO2 = mPO2;
    previewControls.mPRT = mPRT;
    previewControls.mPCR = mPCR;
    previewControls.mOptMH = mOptMH;
    preview = std::make_unique<PreviewController>(
        previewControls,
        PreviewContext{
            ctx_.state, ctx_.seams, *pictureList, [this](const QString& text) { ShowStatus(text); },
            [this](Setting key, const QString& value) { return ctx_.settings.setText(key, value); },
            &programFolder, [this] { return renderSettings(); }, WorkSurface, PreviewOff,
            [this] { OpenWebLink(*ctx_.seams.launcher, WebLink::MoreBorders, makerBase()); }});
    PictureListController& list = *pictureList;
    // The viewer's list lambdas capture a reference to the controller owned by pictureList, valid
    // while that unique_ptr holds it.
    viewer = std::make_unique<ViewerController>(
        ViewerContext{
            ctx_.state, ctx_.seams,
            ViewerList{[&list] { return list.count(); }, [&list](int row) { return list.path(row); },
                       [&list] { return list.currentRow(); }, [&list](int row) { list.setCurrentRow(row); }},
            [this](const QString& text) { ShowStatus(text); }, [this] { preview->ReDrawPic(); },
            [this] { return preview->tempPicturePath(); }, &programFolder},
        this);
    // Both open hooks are set once the viewer exists; from the list the viewer opens with true,
    // from the preview the caller passes the flag.
    pictureList->openViewer = [this] { viewer->open(true); };
    preview->openViewer = [this](bool modal) { viewer->open(modal); };
    runs = std::make_unique<RunController>(*this);
    // Sets the start button's tooltip from the stored run profile list.
    showRunProfiles();
}

frmMain::~frmMain() = default;

// Coordinates here are twips of the layout; the panel lambda converts them with px. Children of a
// panel or frame are placed relative to it, the rest relative to the client area.
void frmMain::createControls() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client_);
    QWidget* w = client_;

    NiceForm1 = new SkinControl(this, this);
    NiceForm1->setObjectName(QStringLiteral("NiceForm1"));

    auto panel = [&](const char* name, const QString& caption, int l, int t, int wd, int h) {
        auto* p = new CaptionPanel(caption, w);
        p->setObjectName(QLatin1String(name));
        p->setGeometry(px(l), px(t), px(wd), px(h));
        return p;
    };

    NiceContainr1 = panel("NiceContainr1", QStringLiteral("1.添加要处理的图片"), 0, 0, 2325, 1530);
    // The buttons of panels 1, 4 and 5 are children of the client area, not of their panel, so
    // their positions are client-area twips and they are raised above the panels at the end.
    cmdAdds = captioned<QPushButton>(w, "cmdAdds", QStringLiteral("添加文件夹"), 90, 435, 1170, 465);
    cmdAdd = captioned<QPushButton>(w, "cmdAdd", QStringLiteral("添加图片"), 1320, 435, 900, 465);
    cmdClr = captioned<QPushButton>(w, "cmdClr", QStringLiteral("全部清空"), 75, 945, 1170, 465);
    cmdClr->setEnabled(false);
    cmdDel = captioned<QPushButton>(w, "cmdDel", QStringLiteral("删除图片"), 1320, 945, 900, 465);
    cmdDel->setEnabled(false);

    NiceContainr2 = panel("NiceContainr2", QStringLiteral("2.指定尺寸"), 2312, 0, 1410, 1530);
    chkResize =
        captioned<QCheckBox>(NiceContainr2, "chkResize", QStringLiteral("统一尺寸"), 150, 495, 1095, 210);
    chkResize->setChecked(true);
    Label1 = autoLabel(NiceContainr2, "Label1", QStringLiteral("宽度:"), 150, 855);
    txtW = captioned<QLineEdit>(NiceContainr2, "txtW", QStringLiteral("600"), 675, 810, 570, 270);
    Label3 = autoLabel(NiceContainr2, "Label3", QStringLiteral("高度:"), 150, 1170);
    txtH = captioned<QLineEdit>(NiceContainr2, "txtH", QStringLiteral("0"), 675, 1140, 570, 270);

    NiceContainr3 = panel("NiceContainr3", QStringLiteral("3.添加水印和边框"), 3709, 0, 2715, 1530);
    chkInfoTxt =
        captioned<QCheckBox>(NiceContainr3, "chkInfoTxt", QStringLiteral("文字水印"), 120, 495, 1095, 210);
    Label2[0] = autoLabel(NiceContainr3, "Label2_0", QStringLiteral("位置:"), 1335, 510);
    cmbPos = dropDown(NiceContainr3, "cmbPos", 1815, 450, 735, 300);
    cmbPos->setEnabled(false);
    chkInfoImg =
        captioned<QCheckBox>(NiceContainr3, "chkInfoImg", QStringLiteral("图片水印"), 120, 832, 1080, 210);
    Label2[1] = autoLabel(NiceContainr3, "Label2_1", QStringLiteral("位置:"), 1335, 847);
    cmbPosImg = dropDown(NiceContainr3, "cmbPosImg", 1815, 780, 735, 300);
    cmbPosImg->setEnabled(false);
    Label7 = autoLabel(NiceContainr3, "Label7", QStringLiteral("选择边框:"), 120, 1170);
    cmbBK = dropDown(NiceContainr3, "cmbBK", 1050, 1110, 1500, 300);

    NiceContainr4 = panel("NiceContainr4", QStringLiteral("4.设置输出参数"), 6411, 0, 2640, 1530);
    Label9 = autoLabel(NiceContainr4, "Label9", QStringLiteral("格式:"), 165, 525);
    cmbEncode = dropDown(NiceContainr4, "cmbEncode", 690, 465, 630, 300);
    chkRM = captioned<QCheckBox>(NiceContainr4, "chkRM", QStringLiteral("改名:"), 165, 870, 780, 180);
    chkRM->setChecked(true);
    txtFileName =
        captioned<QLineEdit>(NiceContainr4, "txtFileName", QStringLiteral("R8P_"), 960, 825, 660, 270);
    Label11 = autoLabel(NiceContainr4, "Label11", QStringLiteral("+4位数字"), 1725, 870);
    chkFtp = captioned<QCheckBox>(NiceContainr4, "chkFtp", QStringLiteral("上传到互联网上我的空间"), 180,
                                  1155, 2310, 225);
    cmdODir = captioned<QPushButton>(w, "cmdODir", QStringLiteral("输出文件夹"), 7800, 435, 1125, 315);

    NiceContainr5 = panel("NiceContainr5", QStringLiteral("5.完成"), 9035, 0, 1620, 1530);
    cmdDone = captioned<QPushButton>(w, "cmdDone", QStringLiteral("开始处理"), 9180, 435, 1320, 585);
    cmdStop = captioned<QPushButton>(w, "cmdStop", QStringLiteral("停止处理"), 9180, 1065, 1320, 360);
    cmdStop->setEnabled(false);

    // The frame's top (1485) overlaps the panels' bottom edge (1530) by 45 twips; made later, it
    // stacks above them.
    Frame1 = make<QFrame>(w, "Frame1", 0, 1485, 2325, 6090);
    Frame1->setFrameShape(QFrame::StyledPanel);
    lstFile = make<QListView>(Frame1, "lstFile", 105, 210, 2115, 5430);
    lstFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstFile->setUniformItemSizes(true);
    lstFile->setAcceptDrops(true);
    Check2 = captioned<QCheckBox>(Frame1, "Check2", QStringLiteral("自动删除重复文件"), 105, 5745, 2145, 255);
    Check2->setChecked(true);
    Check2->setEnabled(false);

    Frame3 = make<QFrame>(w, "Frame3", 2325, 1485, 8355, 6090);
    Frame3->setFrameShape(QFrame::StyledPanel);
    picImg = make<PictureBox>(Frame3, "picImg", 90, 210, 8145, 5430);
    picImg->setAcceptDrops(true);
    // A child of the picture box that scales its picture to its own size; Form_Load sizes it to
    // cover the whole box.
    imgM = new QLabel(picImg);
    imgM->setObjectName(QStringLiteral("imgM"));
    imgM->setScaledContents(true);
    imgM->setAcceptDrops(true);
    imgM->hide();
    lblPos = make<HandleShape>(picImg, "lblPos", 3795, 2325, 300, 285);
    lblPos->hide();
    Label4 = autoLabel(Frame3, "Label4", QStringLiteral("图片说明:"), 90, 5745);
    txtPicTxt = make<QLineEdit>(Frame3, "txtPicTxt", 960, 5693, 4740, 285);
    chkView = captioned<QCheckBox>(Frame3, "chkView", QStringLiteral("实时预览"), 6090, 5708, 1020, 255);
    chkView->setChecked(true);
    cmdShowReal = captioned<QPushButton>(w, "cmdShowReal", QStringLiteral("全屏预览"), 9480, 7170, 1095, 330);

    picBak = make<PictureBox>(w, "picBak", 5775, 2865, 705, 675);
    picBak->hide();
    picM = make<PictureBox>(w, "picM", 6630, 2880, 630, 645);
    picM->hide();

    Frame7 = make<QFrame>(w, "Frame7", 0, 7665, 10665, 225);
    Frame7->setFrameShape(QFrame::NoFrame);
    lFile = fixedLabel(Frame7, "lFile", QStringLiteral("待处理文件:0个"), 45, 30, 1635, 180);
    lTxt = fixedLabel(Frame7, "lTxt", QStringLiteral("| 水印文字:无"), 1740, 30, 2910, 195);
    lSY = fixedLabel(Frame7, "lSY", QStringLiteral("| 图片水印:无"), 4740, 30, 1650, 195);
    lOut = fixedLabel(Frame7, "lOut", QStringLiteral("| 输出:未设置"), 6525, 30, 4050, 180);
    lInfo = fixedLabel(w, "lInfo", QStringLiteral("就绪。"), 0, 7965, 10695, 225);
    // The bar's labels are as tall as their font needs (12 pixels cut descenders and
    // underscores); the bar grows into the gap above the status line for it.
    const int line = lOut->fontMetrics().height();
    for (QLabel* l : {lFile, lTxt, lSY, lOut})
        l->setGeometry(l->x(), 0, l->width(), line);
    Frame7->resize(Frame7->width(), std::max(Frame7->height(), line));
    // bottom() is top + height - 1, so + 1 is the first row below the bar; the status line stays
    // at its layout place when that is already lower.
    lInfo->setGeometry(lInfo->x(), std::max(lInfo->y(), Frame7->geometry().bottom() + 1), lInfo->width(),
                       std::max(lInfo->height(), line));

    widenToText(w);
    // Keep the layout's stacking: the frames below the panels, the buttons over them.
    for (QWidget* top :
         {static_cast<QWidget*>(cmdAdds), static_cast<QWidget*>(cmdAdd), static_cast<QWidget*>(cmdClr),
          static_cast<QWidget*>(cmdDel), static_cast<QWidget*>(cmdODir), static_cast<QWidget*>(cmdDone),
          static_cast<QWidget*>(cmdStop), static_cast<QWidget*>(cmdShowReal)})
        top->raise();
}

namespace {

// Each entry gets an object name for lookup. A shortcut, when given, works while any widget of
// this window has focus, unless the focused widget claims the key first.
QAction* item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {},
              bool enabled = true) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setEnabled(enabled);
    return a;
}

// The name is set on the menu and on its action in the bar, so both can be found by it.
QMenu* menu(QMenuBar* bar, const char* name, const QString& caption) {
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QLatin1String(name));
    m->menuAction()->setObjectName(QLatin1String(name));
    return m;
}

QMenu* submenu(QMenu* parent, const char* name, const QString& caption) {
    QMenu* m = parent->addMenu(caption);
    m->setObjectName(QLatin1String(name));
    m->menuAction()->setObjectName(QLatin1String(name));
    return m;
}

} // namespace

void frmMain::createMenus() {
    QMenuBar* bar = menuBar();

    mF = menu(bar, "mF", QStringLiteral("文件(&F)"));
    mAddDir = item(mF, "mAddDir", QStringLiteral("添加文件夹..."), QKeySequence(Qt::CTRL | Qt::Key_A));
    mAddFile = item(mF, "mAddFile", QStringLiteral("添加图片..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    mDelFile = item(mF, "mDelFile", QStringLiteral("删除图片"), {}, false);
    mUndoDel = item(mF, "mUndoDel", QStringLiteral("取消删除"), {}, false);
    mClear = item(mF, "mClear", QStringLiteral("全部清空"), QKeySequence(Qt::CTRL | Qt::Key_C), false);
    mF->addSeparator();
    mFChangeCode = item(mF, "mFChangeCode", QStringLiteral("格式转换"));
    mF->addSeparator();
    mFBrows = item(mF, "mFBrows", QStringLiteral("全屏浏览"));
    mF->addSeparator();
    mExit = item(mF, "mExit", QStringLiteral("退    出"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    mT = menu(bar, "mT", QStringLiteral("设置(&T)"));
    mSetTxt = item(mT, "mSetTxt", QStringLiteral("文字水印设置"), QKeySequence(Qt::CTRL | Qt::Key_T));
    mSetImg = item(mT, "mSetImg", QStringLiteral("图片水印设置"), QKeySequence(Qt::CTRL | Qt::Key_P));
    mT->addSeparator();
    mTODir = item(mT, "mTODir", QStringLiteral("输出文件夹设置"));
    mT->addSeparator();
    mSSkin = submenu(mT, "mSSkin", QStringLiteral("皮肤"));
    // Menu entry i carries skin number skins[i]: 皮肤3 selects skin 8. mSkin maps each number to its
    // action for mSkin_Click and Form_Load.
    const int skins[] = {2, 5, 8, 11, 12, 13, 16};
    for (int i = 0; i < 7; ++i) {
        QAction* a = mSSkin->addAction(QStringLiteral("皮肤%1").arg(i + 1));
        a->setObjectName(QStringLiteral("mSkin(%1)").arg(skins[i]));
        a->setCheckable(true);
        const int n = skins[i];
        // The number is captured by value, so each entry calls mSkin_Click with its own skin.
        connect(a, &QAction::triggered, this, [this, n] { mSkin_Click(n); });
        mSkin.insert(n, a);
    }
    mTOption = item(mT, "mTOption", QStringLiteral("选项..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mTOutput = item(mT, "mTOutput", QStringLiteral("输出设置…"));
    mTProfiles = item(mT, "mTProfiles", QStringLiteral("输出方案…"));

    mP = menu(bar, "mP", QStringLiteral("效果(&P)"));
    mPO1 = item(mP, "mPO1", QStringLiteral("复古(暗黄)"));
    mPO2 = item(mP, "mPO2", QStringLiteral("影楼(冷峻)"));
    mP->addSeparator();
    mPR = submenu(mP, "mPR", QStringLiteral("方向旋转"));
    // The empty string at index 1 becomes a separator but still takes a place in mPRT, so index i
    // matches the object name mPRT(i): entry 2 is 顺指针90度, and the seven slots hold six commands.
    const QString rotations[] = {QStringLiteral("取消旋转"),   QString(),
                                 QStringLiteral("顺指针90度"), QStringLiteral("逆时针90度"),
                                 QStringLiteral("旋转180度"),  QStringLiteral("水平镜像"),
                                 QStringLiteral("垂直镜像")};
    for (int i = 0; i < 7; ++i) {
        QAction* a = rotations[i].isEmpty() ? mPR->addSeparator() : mPR->addAction(rotations[i]);
        a->setObjectName(QStringLiteral("mPRT(%1)").arg(i));
        mPRT.append(a);
    }
    // Ctrl+Z is also undo in a text box; UndoKeyToMenu decides which of the two gets it.
    mPRT[0]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mPC = submenu(mP, "mPC", QStringLiteral("色彩调整"));
    const QString colours[] = {QStringLiteral("取消调整"),     QString(),
                               QStringLiteral("增强亮度"),     QStringLiteral("衰减亮度"),
                               QStringLiteral("增强对比度"),   QStringLiteral("衰减对比度"),
                               QStringLiteral("衰减红色分量"), QStringLiteral("衰减绿色分量"),
                               QStringLiteral("衰减蓝色分量"), QStringLiteral("屏蔽红色分量"),
                               QStringLiteral("屏蔽绿色分量"), QStringLiteral("屏蔽蓝色分量")};
    // As with the rotations, index 1 is a separator, so the twelve slots in mPCR hold eleven
    // commands.
    for (int i = 0; i < 12; ++i) {
        QAction* a = colours[i].isEmpty() ? mPC->addSeparator() : mPC->addAction(colours[i]);
        a->setObjectName(QStringLiteral("mPCR(%1)").arg(i));
        mPCR.append(a);
    }
    mPCR[0]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mOptMH = item(mP, "mOptMH", QStringLiteral("图像模糊"), QKeySequence(Qt::CTRL | Qt::Key_M));

    mN = menu(bar, "mN", QStringLiteral("网络(&N)"));
    mSetFtp = item(mN, "mSetFtp", QStringLiteral("参数设置"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mN->addSeparator();
    mNMySpace = item(mN, "mNMySpace", QStringLiteral("空间管理"), QKeySequence(Qt::CTRL | Qt::Key_W));
    mN->addSeparator();
    mNTaoBao = item(mN, "mNTaoBao", QStringLiteral("去淘宝网"));
    mNPP = item(mN, "mNPP", QStringLiteral("去拍拍网"));
    mNYouA = item(mN, "mNYouA", QStringLiteral("去有啊网"));
    mNEQu = item(mN, "mNEQu", QStringLiteral("去易趣网"));

    mH = menu(bar, "mH", QStringLiteral("帮助(&H)"));
    mReadMe = item(mH, "mReadMe", QStringLiteral("使用指南"), QKeySequence(Qt::Key_F2));
    mHWeb = item(mH, "mHWeb", QStringLiteral("官方网站"), QKeySequence(Qt::Key_F3));
    mBBS = item(mH, "mBBS", QStringLiteral("交流论坛"), QKeySequence(Qt::Key_F4));
    mH->addSeparator();
    mHNewVer = item(mH, "mHNewVer", QStringLiteral("检测新版本..."), QKeySequence(Qt::Key_F5));
    mAbout = item(mH, "mAbout", QStringLiteral("版本信息..."), QKeySequence(Qt::Key_F1));

    mLst = new QMenu(this);
    mLst->setObjectName(QStringLiteral("mLst"));
    mDel = item(mLst, "mDel", QStringLiteral("删除图片"));
    mUndoDelFile = item(mLst, "mUndoDelFile", QStringLiteral("取消删除"), {}, false);
    mClr = item(mLst, "mClr", QStringLiteral("全部清空"));

    // Exit closes the window, which goes through closeEvent.
    connect(mExit, &QAction::triggered, this, &QWidget::close);
    connect(mAbout, &QAction::triggered, this, &frmMain::showVersionBox);
    connect(mTOption, &QAction::triggered, this, &frmMain::showOptions);
    connect(mTOutput, &QAction::triggered, this, &frmMain::showOutputSettings);
    connect(mTProfiles, &QAction::triggered, this, &frmMain::showProfiles);
}

void frmMain::colourPass() {
    // Frames, panels, buttons and check boxes turn light grey; text boxes, lists,
    // drop-down lists and picture boxes keep the window colour; labels stay transparent.
    const QColor grey(224, 224, 224);
    const auto children = client_->findChildren<QWidget*>();
    for (QWidget* c : children) {
        // An exact type match, not qobject_cast: QLabel and QListView derive from QFrame and must
        // not turn grey.
        const bool plainFrame = c->metaObject() == &QFrame::staticMetaObject;
        if (plainFrame || qobject_cast<CaptionPanel*>(c) || qobject_cast<QPushButton*>(c) ||
            qobject_cast<QCheckBox*>(c))
            setBackground(c, grey);
    }
}

void frmMain::Form_Load() {
    AppState& s = ctx_.state;

    // 1-2: the look
    InstallButtonPainter(this);
    InstallButtonPainter(Frame1);
    InstallButtonPainter(Frame3);
    NiceForm1->selectSkin(2);
    NiceForm1->setUp();
    // Skin 2 is the start skin; its menu entry, 皮肤1, is ticked to match. mSkin is filled by
    // createMenus, which the constructor runs first.
    mSkin.value(2)->setChecked(true);

    // 3-5: colours and size
    colourPass();
    // Set after colourPass, so these check boxes end up tinted blue instead of grey.
    for (QCheckBox* c : {chkInfoTxt, chkInfoImg, chkResize})
        setBackground(c, QColor(232, 240, 251));
    setBackground(chkRM, QColor(224, 235, 251));
    setBackground(chkFtp, QColor(224, 235, 250));
    // The client area sits below the menu bar, so the window adds the bar's height; with a fixed
    // size it cannot be resized.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

    // 7-10: state, folders
    s.ErrorLogText = kErrorLogHeader;
    s.NamePrefix = txtFileName->text();
    s.BorderImagePath.clear();
    s.MarkImagePath.clear();
    const QString folder = programFolder();
    // The browse folder comes from the settings, defaulting to the program folder; the output
    // folder is not read from them and starts as zp inside the program folder.
    s.BrowseDir = ctx_.settings.text(Setting::sODIR, folder);
    s.OutputDir = folder + QStringLiteral("/zp");
    lOut->setText(QStringLiteral("| 输出:") + s.OutputDir);

    // 11-14: lists
    imgM->setGeometry(0, 0, picImg->width(), picImg->height());
    const QStringList positions = {QStringLiteral("右下"), QStringLiteral("左下"), QStringLiteral("左上"),
                                   QStringLiteral("右上"), QStringLiteral("居中"), QStringLiteral("自定义")};
    cmbPos->addItems(positions);
    // -1 shows no position chosen.
    cmbPos->setCurrentIndex(-1);
    cmbPosImg->addItems(positions);
    cmbPosImg->setCurrentIndex(-1);
    // applyProfile relies on this order, picking index 1 for BMP and 0 otherwise.
    cmbEncode->addItems({QStringLiteral("JPG"), QStringLiteral("BMP")});
    cmbEncode->setCurrentIndex(0);
    // preview is still null here, so the cmbBK_Click this ends with does nothing yet.
    fillBorderList();

    // 15-16: text watermark and options, converted as typed numbers are
    const SettingsStore& st = ctx_.settings;
    s.TextMarkStyle.Text = st.text(Setting::sText);
    s.TextMarkStyle.Size = static_cast<int>(st.whole(Setting::iSize));
    s.TextMarkStyle.Font = st.text(Setting::sFont);
    // The colour is not read from the settings; it starts at 0.
    s.TextMarkStyle.Color = 0;
    s.iJPGQ = static_cast<std::uint8_t>(st.whole(Setting::iJPGQ));
    s.iSlideTime = static_cast<int>(st.whole(Setting::iSlideTime));
    s.bAutoODir = static_cast<int>(st.whole(Setting::bAutoODir));
    s.bAutoURL = static_cast<int>(st.whole(Setting::bAutoURL));
    s.bShowURL = static_cast<int>(st.whole(Setting::bShowURL));
    s.bShowURLPic = static_cast<int>(st.whole(Setting::bShowURLPic));
    s.bSaveErr = static_cast<int>(st.whole(Setting::bSaveErr));

    // Kept on the window: each profile copies it, and frmOutput is given it when the output
    // settings are opened.
    outputSettings = readOutputSettings(ctx_.settings);

    // 17: the hosted space is the upload target at every start
    useHostedSpace(s, ctx_.hosted);

    // 18-19
    setWindowTitle(windowTitle() + QString::number(kVersionMajor) + QLatin1Char('.') +
                   QString::number(kVersionMinor) + QStringLiteral("版"));
    ShowStatus(kCopyright);
}

void frmMain::fillBorderList() {
    // While the list fills, its only entry would also be its last one, "下载更多边框...".
    const QSignalBlocker quiet(cmbBK);
    cmbBK->clear();
    cmbBK->addItem(kNoBorder);
    // Borders are PNG files in the bk folder inside the program folder.
    const QDir bk(programFolder() + QStringLiteral("/bk"));
    // The name filter matches without regard to case, as the pattern "*.png" always did.
    const QStringList names = bk.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (name == QLatin1String(".") || name == QLatin1String("..") ||
            !name.right(3).toLower().endsWith(QLatin1String("png")))
            continue;
        // The entry keeps the file's real name: on a case-sensitive file system
        // "Frame.PNG" cannot be found again as "Frame.png".
        cmbBK->addItem(name.left(name.size() - 4), bk.filePath(name));
    }
    cmbBK->addItem(kMoreBorders);
    // Back to 无边框 on every refill; the handler is called by hand because the blocker kept the
    // index change from being signalled.
    cmbBK->setCurrentIndex(0);
    cmbBK_Click();
}

void frmMain::cmbBK_Click() {
    // The list is filled before the controller exists; entry 0 is "无边框" then.
    if (preview)
        preview->cmbBK_Click();
}

void frmMain::openPaths(const QStringList& paths) {
    // An empty list is not passed on to the picture list.
    if (!paths.isEmpty())
        pictureList->addPaths(paths);
}

void frmMain::bringToFront() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // A modal dialog open over the window is raised and activated after it, so it stays on top of
    // the window it blocks.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
}

void frmMain::takeLaterStartPaths(const QStringList& paths) {
    // Adds the paths, then brings this window and any modal dialog over it forward.
    openPaths(paths);
    bringToFront();
}

QString frmMain::makerBase() const {
    // Read from the settings, falling back to a default derived from the hosted web host.
    return ctx_.settings.text(Setting::MakerBase, defaultMakerBase(ctx_.hosted.HostedWebHost));
}

RenderSettings frmMain::renderSettings() const {
    // Made from a fresh profile of the controls and state each time, so it follows edits not yet
    // saved anywhere.
    return profileRenderSettings(currentProfile());
}

Profile frmMain::currentProfile() const {
    // Mixes values read from the controls (switches, sizes, list indices, prefix) with AppState
    // values set elsewhere (effects, positions, picture paths).
    const AppState& s = ctx_.state;
    Profile p;
    p.resize = chkResize->isChecked();
    p.size = parseTargetSize(txtW->text(), txtH->text());
    p.colorMode = s.ColorMode;
    p.adjustAmount = s.AdjustAmount;
    p.blurAmount = s.BlurAmount;
    p.rotateMode = s.RotateMode;
    p.borderPath = s.BorderImagePath;
    p.textMarkOn = chkInfoTxt->isChecked();
    p.textMark = {s.TextMarkStyle.Text, s.TextMarkStyle.Size,
                  static_cast<std::uint32_t>(s.TextMarkStyle.Color), s.TextMarkStyle.Font};
    // The list index is stored as it stands, -1 when no position is chosen.
    p.textPosition = cmbPos->currentIndex();
    p.textX = s.TextMarkX;
    p.textY = s.TextMarkY;
    p.imageMarkOn = chkInfoImg->isChecked();
    p.markPath = s.MarkImagePath;
    p.imagePosition = cmbPosImg->currentIndex();
    p.markX = s.ImageMarkX;
    p.markY = s.ImageMarkY;
    p.output = outputSettings;
    // A format text that outputFormatFromText does not recognise counts as JPG.
    p.listed = outputFormatFromText(cmbEncode->currentText()).value_or(OutputFormat::Jpg);
    p.quality = s.iJPGQ;
    p.renameOn = chkRM->isChecked();
    p.prefix = txtFileName->text();
    return p;
}

QStringList frmMain::applyProfile(const Profile& p) {
    AppState& s = ctx_.state;
    // Collects a message for each file the profile names that is missing; returned for the caller
    // to show.
    QStringList leftOut;
    // The switches' and lists' own handlers would ask for a text or a picture, or move the
    // positions; the preview is told once everything is in place.
    const QSignalBlocker quietText(chkInfoTxt), quietImage(chkInfoImg), quietPos(cmbPos),
        quietPosImg(cmbPosImg), quietBorder(cmbBK), quietEncode(cmbEncode);

    chkResize->setChecked(p.resize);
    txtW->setEnabled(p.resize);
    txtH->setEnabled(p.resize);
    // A profile without a size leaves both box texts as they are.
    if (p.size) {
        txtW->setText(QString::number(p.size->width));
        txtH->setText(QString::number(p.size->height));
    }
    s.ColorMode = p.colorMode;
    s.AdjustAmount = p.adjustAmount;
    s.BlurAmount = p.blurAmount;
    s.RotateMode = p.rotateMode;

    // border stays 0, 无边框, when the profile has no border or its file is missing.
    int border = 0;
    if (!p.borderPath.isEmpty() && !QFileInfo(p.borderPath).isFile()) {
        leftOut << QStringLiteral("边框图片不存在: %1").arg(p.borderPath);
    } else if (!p.borderPath.isEmpty()) {
        border = cmbBK->findData(p.borderPath);
        // findData gives -1 for a path not listed, and entry 0 carries no data. Example: with 无边框,
        // A, B and 下载更多边框... (count 4), the new entry goes in at 3, just before the download
        // entry.
        if (border <= 0) {
            // A border from elsewhere joins the list, before "下载更多边框...".
            border = cmbBK->count() - 1;
            cmbBK->insertItem(border, QFileInfo(p.borderPath).completeBaseName(), p.borderPath);
        }
    }
    cmbBK->setCurrentIndex(border);
    // The path is read back from the chosen entry, so the state holds exactly what the list holds.
    s.BorderImagePath = border > 0 ? cmbBK->itemData(border).toString() : QString();

    s.TextMarkStyle = {p.textMark.Text, p.textMark.Size, static_cast<std::int32_t>(p.textMark.Color),
                       p.textMark.Font};
    chkInfoTxt->setChecked(p.textMarkOn);
    cmbPos->setCurrentIndex(p.textPosition);
    s.TextMarkX = p.textX;
    s.TextMarkY = p.textY;

    s.MarkImagePath = p.markPath;
    // A missing mark is reported only when the profile had the image watermark on, but the path is
    // cleared either way; the switch is ticked only when a mark file remains.
    if (!p.markPath.isEmpty() && !QFileInfo(p.markPath).isFile()) {
        if (p.imageMarkOn)
            leftOut << QStringLiteral("水印图片不存在: %1").arg(p.markPath);
        s.MarkImagePath.clear();
    }
    chkInfoImg->setChecked(p.imageMarkOn && !s.MarkImagePath.isEmpty());
    cmbPosImg->setCurrentIndex(p.imagePosition);
    s.ImageMarkX = p.markX;
    s.ImageMarkY = p.markY;

    outputSettings = p.output;
    cmbEncode->setCurrentIndex(p.listed == OutputFormat::Bmp ? 1 : 0);
    // Clamped to the quality range before the byte cast, so an out-of-range profile value cannot
    // wrap around.
    s.iJPGQ = static_cast<std::uint8_t>(std::clamp(p.quality, kMinJpegQuality, kMaxJpegQuality));
    chkRM->setChecked(p.renameOn);
    txtFileName->setEnabled(p.renameOn);
    txtFileName->setText(p.prefix);
    s.NamePrefix = p.prefix;

    // Stored as the text watermark dialog, the options window and "输出设置…" store them.
    SettingsStore& st = ctx_.settings;
    st.setText(Setting::sText, s.TextMarkStyle.Text);
    st.setWhole(Setting::iSize, s.TextMarkStyle.Size);
    st.setText(Setting::sFont, s.TextMarkStyle.Font);
    st.setWhole(Setting::iJPGQ, s.iJPGQ);
    writeOutputSettings(st, outputSettings);

    // The signals blocked above never fired, so the preview is told once here, after every value
    // is in place.
    if (preview)
        preview->settingsLoaded();
    return leftOut;
}

void frmMain::showRunProfiles() {
    const QStringList names = runProfileList(ctx_.settings.text(Setting::sRunProfiles));
    // The names are joined with 、; with no run profiles the tooltip is cleared.
    cmdDone->setToolTip(
        names.isEmpty()
            ? QString()
            : QStringLiteral("按输出方案输出:%1(每个方案一个文件夹)").arg(names.join(QStringLiteral("、"))));
}

QString frmMain::profilesFolder() const {
    // The profiles folder lies beside the settings file.
    return QFileInfo(ctx_.settings.filePath()).path() + QStringLiteral("/profiles");
}

ProfilesContext frmMain::profilesContext() {
    // The run profile names are read when the context is made; the save callback stores the new
    // list and refreshes the start button's tooltip at once.
    return ProfilesContext{profilesFolder(),
                           programFolder(),
                           ctx_.seams.dialogs,
                           [this] { return currentProfile(); },
                           [this](const Profile& p) { return applyProfile(p); },
                           runProfileList(ctx_.settings.text(Setting::sRunProfiles)),
                           [this](const QStringList& names) {
                               ctx_.settings.setText(Setting::sRunProfiles, runProfileText(names));
                               showRunProfiles();
                           }};
}

void frmMain::showProfiles() {
    frmProfiles dlg(profilesContext(), this);
    dlg.exec();
}

QString frmMain::statusLineText(const QString& text) {
    if (text.size() > 120)
        return text.left(230) + QStringLiteral("...");
    return text;
}

void frmMain::ShowStatus(const QString& text) {
    lInfo->setText(statusLineText(text));
}

// Title with its version, maker and release line, joined with CR LF and a blank line between each.
QString frmMain::versionBoxText() const {
    const QString crlf = QStringLiteral("\r\n");
    return windowTitle() + crlf + crlf + QStringLiteral("开发单位:") + kMaker + crlf + crlf + kReleaseDate;
}

void frmMain::showVersionBox() {
    ctx_.seams.dialogs->information(this, versionBoxText());
}

void frmMain::showOutputSettings() {
    frmOutput dlg(outputSettings, ctx_.settings, this);
    // The preview is redrawn only when the dialog was accepted.
    if (dlg.exec() == QDialog::Accepted && preview)
        preview->ReDrawPic();
}

void frmMain::showOptions() {
    frmOption dlg(ctx_.state, ctx_.settings, this);
    dlg.exec();
}

void frmMain::mSkin_Click(int index) {
    NiceForm1->selectSkin(index);
    // Every skin entry is unticked, then only the chosen one ticked, since the checkable actions
    // are not grouped here; value() gives null for an unknown number, and nothing is ticked then.
    for (auto it = mSkin.begin(); it != mSkin.end(); ++it)
        it.value()->setChecked(false);
    if (QAction* a = mSkin.value(index))
        a->setChecked(true);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // A viewer open beside the window would keep the program running.
    if (viewer)
        viewer->closeViewer();
    RemoveButtonPainter(this);
    QMainWindow::closeEvent(event);
}

} // namespace mevo
