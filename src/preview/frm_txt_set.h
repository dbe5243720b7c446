#pragma once

#include "core/app_state.h"
#include "core/seams.h"
#include "core/settings.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mevo {

// How the text watermark dialog was closed.
enum class TextDialogClose { Ok, Cancel, Esc };

// "设置文本水印": the text watermark's text, font, size and colour with a live sample.
// One instance serves one opening; it starts from AppState::TextMarkStyle, except the
// colour, which starts at black every time. The sample box txtPre is the working model:
// its text, font, size and colour are what OK stores.
//   OK      TextMarkStyle = the sample's values and the font box's text; sText, iSize and
//           sFont saved (never the colour)
//   Cancel  unticks the main window's chkInfoTxt (which runs its handler) and empties
//           TextMarkStyle.Text; the saved text stays
//   Esc     in the text box only: closes and changes nothing
class frmTxtSet : public QDialog {
    Q_OBJECT
public:
    frmTxtSet(AppState& state, Seams seams, SettingWriter writeSetting, QCheckBox* chkInfoTxt,
              QWidget* parent = nullptr);
    ~frmTxtSet() override;

    void cmdOK_Click();
    void cmdNO_Click();
    void cmdToday_Click();

    TextDialogClose closedBy() const { return closedBy_; }

    // The sample's model.
    QString previewText() const { return previewText_; }
    QString previewFontName() const { return previewFont_; }
    float previewFontSize() const { return previewSize_; }
    std::uint32_t previewColor() const { return previewColor_; } // 0x00BBGGRR

    // The colours of cmbColor's entries, as 0x00BBGGRR.
    static std::uint32_t listColour(int index);

    QPushButton* cmdOK = nullptr;
    QPushButton* cmdNO = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* txtText = nullptr;
    QPushButton* cmdToday = nullptr;
    QLineEdit* txtSize = nullptr;
    QComboBox* cmbFont = nullptr;
    QComboBox* cmbColor = nullptr;
    QCheckBox* chkUser = nullptr;
    QLineEdit* txtR = nullptr;
    QLineEdit* txtG = nullptr;
    QLineEdit* txtB = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPlainTextEdit* txtPre = nullptr;
    QLabel* Label7 = nullptr;

    // Closing without OK or Cancel (Esc in the text box, the window manager) changes nothing.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void connectEvents();
    void Form_Load();
    void customColourChanged();
    void showSample();

    AppState& state_;
    Seams seams_;
    SettingWriter writeSetting_;
    QCheckBox* chkInfoTxt_;
    TextDialogClose closedBy_ = TextDialogClose::Esc;

    QString previewText_;
    QString previewFont_;
    float previewSize_ = 9;
    std::uint32_t previewColor_ = 0;
};

} // namespace mevo
