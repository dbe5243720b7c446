#pragma once

#include "batch/output_settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace mevo {

class SettingsStore;

// "输出设置": how outputs are sized beyond the width and height boxes, the canvas, the
// watermark's size, the format beyond JPG and BMP, a size cap, metadata, sharpening, names
// from a template and the marketplace's rules the outputs are checked against. OK stores
// every value in the settings and in `output`; Cancel changes nothing. OK is off while the
// template names a field that does not exist (the line below it says which).
class frmOutput : public QDialog {
    Q_OBJECT
public:
    frmOutput(OutputSettings& output, SettingsStore& settings, QWidget* parent = nullptr);
    ~frmOutput() override;

    void cmdOK_Click();

    QComboBox* cmbFit = nullptr;
    QLineEdit* txtCanvas = nullptr;
    QCheckBox* chkNoEnlarge = nullptr;
    QSpinBox* spnMarkWidth = nullptr;
    QComboBox* cmbFormat = nullptr;
    QSpinBox* spnMaxKb = nullptr;
    QSpinBox* spnMinQuality = nullptr;
    QComboBox* cmbMetadata = nullptr;
    QComboBox* cmbSharpen = nullptr;
    QLineEdit* txtNameTemplate = nullptr;
    QLabel* lblTemplateProblem = nullptr;
    // The rules: a size at least and at most (each switched on by its box), square, a KB
    // limit (0: none), the allowed formats (none ticked: any) and a white background.
    QCheckBox* chkRuleMin = nullptr;
    QSpinBox* spnRuleMinW = nullptr;
    QSpinBox* spnRuleMinH = nullptr;
    QCheckBox* chkRuleMax = nullptr;
    QSpinBox* spnRuleMaxW = nullptr;
    QSpinBox* spnRuleMaxH = nullptr;
    QCheckBox* chkRuleSquare = nullptr;
    QSpinBox* spnRuleMaxKb = nullptr;
    QCheckBox* chkRuleFormat[4] = {nullptr, nullptr, nullptr, nullptr}; // JPG, BMP, WebP, PNG
    QCheckBox* chkRuleWhite = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdNO = nullptr;

private:
    void showSettings(const OutputSettings& o);
    OutputSettings chosen() const;
    void checkTemplate();

    OutputSettings& output_;
    SettingsStore& settings_;
};

} // namespace mevo
