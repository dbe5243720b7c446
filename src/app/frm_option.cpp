/*
 * The modal options dialog: the constructor places its controls in twips, fills them from AppState
 * and wires the buttons; OK writes the two slider values and five flags back to AppState and the
 * settings store, then accepts; Cancel only rejects, so neither store changes. Each slider's value
 * label is refreshed through hsOpt_Change. The button painter installed in the constructor is
 * removed in the destructor.
 */
#include "app/frm_option.h"

#include "core/app_state.h"
#include "core/settings_store.h"
#include "look/button_painter.h"
#include "look/twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cmath>

namespace mevo {

frmOption::frmOption(AppState& state, SettingsStore& settings, QWidget* parent)
    : QDialog(parent), state_(state), settings_(settings) {
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("选项"));
    // With CustomizeWindowHint and only WindowTitleHint the title bar has no close, minimise or
    // maximise buttons, so the dialog ends through OK, Cancel or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // 6360 x 3960 twips inside: the layout's controls reach down to 3870 twips.
    setFixedSize(px(6360), px(3960));

    cmdOK = place(new QPushButton(QStringLiteral("确定"), this), "cmdOK", 5055, 180, 1215, 465);
    cmdOK->setDefault(true);
    cmdNO = place(new QPushButton(QStringLiteral("取消"), this), "cmdNO", 5070, 705, 1215, 465);
    Frame1 = place(new QGroupBox(QStringLiteral(" 根据你的需要设置下列参数 "), this), "Frame1", 90, 90, 4905,
                   3780);

    Label1 = autoLabel(Frame1, "Label1", QStringLiteral("输出JPG图片质量(0-100,图片质量越好所占空间越大):"),
                       180, 360);
    hsOpt[0] = place(new QSlider(Qt::Horizontal, Frame1), "hsOpt_0", 420, 645, 3000, 285);
    hsOpt[0]->setRange(kMinJpegQuality, kMaxJpegQuality);
    lblOpt[0] = autoLabel(Frame1, "lblOpt_0", QStringLiteral("100"), 3540, 705);
    Label2 = autoLabel(Frame1, "Label2", QStringLiteral("幻灯片播放时图片切换时间间隔(1-60秒):"), 180, 1080);
    hsOpt[1] = place(new QSlider(Qt::Horizontal, Frame1), "hsOpt_1", 435, 1365, 3000, 300);
    hsOpt[1]->setRange(1, 60);
    lblOpt[1] = autoLabel(Frame1, "lblOpt_1", QStringLiteral("3"), 3570, 1440);
    chkAutoODir = place(new QCheckBox(QStringLiteral("处理结束后自动打开输出目录查看处理好的图片。"), Frame1),
                        "chkAutoODir", 180, 1845, 4305, 255);
    chkAutoURL =
        place(new QCheckBox(QStringLiteral("上传结束后自动打开PicURL.htm查看上传好的图片。"), Frame1),
              "chkAutoURL", 180, 2175, 4485, 270);
    chkShowURL = place(new QCheckBox(QStringLiteral("PicURL.htm输出网络图片地址。"), Frame1), "chkShowURL",
                       180, 2520, 4335, 270);
    chkShowURLPic = place(new QCheckBox(QStringLiteral("PicURL.htm输出并显示网络图片。"), Frame1),
                          "chkShowURLPic", 180, 2865, 4320, 300);
    chkSaveErr =
        place(new QCheckBox(QStringLiteral("输出错误记录。"), Frame1), "chkSaveErr", 180, 3285, 4155, 225);
    widenToText(this);

    for (int k = 0; k < 2; ++k) {
        // A slider whose maximum is 100 starts at 100, the other at 3, matching the labels'
        // initial texts; Load overwrites both below.
        hsOpt[k]->setValue(hsOpt[k]->maximum() == 100 ? 100 : 3);
        // The label follows completed changes only, not the thumb while it is dragged.
        hsOpt[k]->setTracking(false);
        // Connected after the initial setValue, so those placeholder values do not call
        // hsOpt_Change.
        connect(hsOpt[k], &QSlider::valueChanged, this, [this, k] { hsOpt_Change(k); });
    }
    connect(cmdOK, &QPushButton::clicked, this, &frmOption::cmdOK_Click);
    connect(cmdNO, &QPushButton::clicked, this, &frmOption::cmdNO_Click);

    // Load: a stored value outside a slider's range (a quality of 0 from a setting that did
    // not convert) shows as the nearest end; OK then stores what the slider shows.
    InstallButtonPainter(this);
    hsOpt[0]->setValue(state_.iJPGQ);
    hsOpt[1]->setValue(state_.iSlideTime);
    // Called directly because setValue emits valueChanged only when the value differs; a stored
    // value equal to the placeholder would otherwise leave the label untouched by Load.
    hsOpt_Change(0);
    hsOpt_Change(1);
    chkAutoODir->setChecked(state_.bAutoODir != 0);
    chkAutoURL->setChecked(state_.bAutoURL != 0);
    chkShowURL->setChecked(state_.bShowURL != 0);
    chkShowURLPic->setChecked(state_.bShowURLPic != 0);
    chkSaveErr->setChecked(state_.bSaveErr != 0);
}

frmOption::~frmOption() {
    RemoveButtonPainter(this);
}

void frmOption::hsOpt_Change(int index) {
    lblOpt[index]->setText(QString::number(hsOpt[index]->value()));
    // Resizes the label to the new text, so a change from "3" to "60" is not clipped.
    lblOpt[index]->adjustSize();
}

void frmOption::cmdOK_Click() {
    // Each value goes into AppState first and is then written to the settings from that field, so
    // both hold the same number.
    state_.iJPGQ = static_cast<std::uint8_t>(hsOpt[0]->value());
    settings_.setWhole(Setting::iJPGQ, state_.iJPGQ);
    state_.iSlideTime = hsOpt[1]->value();
    settings_.setWhole(Setting::iSlideTime, state_.iSlideTime);
    // Pairs each integer flag in AppState with its checkbox and its setting key, so one loop
    // handles all five.
    const struct {
        int AppState::*field;
        QCheckBox* box;
        Setting key;
    } flags[] = {{&AppState::bAutoODir, chkAutoODir, Setting::bAutoODir},
                 {&AppState::bAutoURL, chkAutoURL, Setting::bAutoURL},
                 {&AppState::bShowURL, chkShowURL, Setting::bShowURL},
                 {&AppState::bShowURLPic, chkShowURLPic, Setting::bShowURLPic},
                 {&AppState::bSaveErr, chkSaveErr, Setting::bSaveErr}};
    for (const auto& f : flags) {
        // AppState keeps the flag as 1 or 0, while the settings store receives it as a bool.
        state_.*f.field = f.box->isChecked() ? 1 : 0;
        settings_.setFlag(f.key, f.box->isChecked());
    }
    accept();
}

void frmOption::cmdNO_Click() {
    reject();
}

} // namespace mevo
