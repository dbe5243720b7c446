#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace mevo {

struct AppState;
class SettingsStore;

// The options window: JPEG quality, slideshow interval and the five after-run switches.
// OK writes every value into the state and the settings; Cancel changes nothing.
class frmOption : public QDialog {
    Q_OBJECT
public:
    frmOption(AppState& state, SettingsStore& settings, QWidget* parent = nullptr);
    ~frmOption() override;

    void cmdOK_Click();
    void cmdNO_Click();

    QPushButton* cmdOK = nullptr;
    QPushButton* cmdNO = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QSlider* hsOpt[2] = {nullptr, nullptr};
    QLabel* lblOpt[2] = {nullptr, nullptr};
    QCheckBox* chkAutoODir = nullptr;
    QCheckBox* chkAutoURL = nullptr;
    QCheckBox* chkShowURL = nullptr;
    QCheckBox* chkShowURLPic = nullptr;
    QCheckBox* chkSaveErr = nullptr;

private:
    void hsOpt_Change(int index);

    AppState& state_;
    SettingsStore& settings_;
};

} // namespace mevo
