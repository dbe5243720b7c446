#pragma once

#include "batch/output_settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace mevo {

class SettingsStore;

// "输出设置": how outputs are sized beyond the width and height boxes, the canvas, the
// watermark's size, the format beyond JPG and BMP, a size cap, metadata and sharpening. OK
// stores every value in the settings and in `output`; Cancel changes nothing.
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
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdNO = nullptr;

private:
    void showSettings(const OutputSettings& o);
    OutputSettings chosen() const;

    OutputSettings& output_;
    SettingsStore& settings_;
};

} // namespace mevo
