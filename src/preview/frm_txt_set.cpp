/*
 * Builds the text-watermark dialog, wires its controls and fills them from
 * AppState::TextMarkStyle, in that order. Once the handlers are connected, each edit updates one
 * of the four preview fields: text, font picked from the list, size, list colour or custom RGB.
 * showSample then redraws txtPre from those fields. OK checks that the text and size boxes are not
 * empty, copies the preview values and the font box's text into TextMarkStyle and hands text, size
 * and font to the setting writer. Cancel unticks the main window's checkbox and empties the
 * style's text.
 */
#include "preview/frm_txt_set.h"

#include "look/twips.h"

#include "core/rounding.h"
#include "look/button_painter.h"
#include "preview/list_click.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace mevo {

namespace {

const QString kCaption = QStringLiteral("设置文本水印");
const QString kInitialText = QStringLiteral("Mevo图片批处理");
const QString kInitialFont = QStringLiteral("宋体");
const QString kInitialSize = QStringLiteral("9");
const QString kEmptyText = QStringLiteral("文字不能为空！");
const QString kEmptySize = QStringLiteral("文字大小不能为空！");
// Today as 2010年3月5日: four-digit year, month and day without leading zeros.
const QString kDateFormat = QStringLiteral("%1年%2月%3日");

struct ListColour {
    QString name;
    std::uint32_t value; // 0x00BBGGRR
};
const ListColour kColours[] = {
    {QStringLiteral("黑色"), 0x000000}, {QStringLiteral("白色"), 0xFFFFFF},
    {QStringLiteral("红色"), 0x0000FF}, {QStringLiteral("黄色"), 0x00FFFF},
    {QStringLiteral("蓝色"), 0xFF0000}, {QStringLiteral("绿色"), 0x00FF00},
};

// Red is the low byte. For example, 0x0000FF gives QColor(255, 0, 0) and 0xFF0000 gives QColor(0,
// 0, 255).
QColor toQColor(std::uint32_t bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// A colour component typed into txtR, txtG or txtB: a 16-bit whole number, above 255
// counting as 255 and below 0 as 0.
std::optional<std::uint32_t> component(const QLineEdit* box) {
    // A text that textToWhole rejects yields nullopt, and customColourChanged then keeps the
    // colour it had.
    const auto value = textToWhole(box->text(), std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::int16_t>::max());
    if (!value)
        return std::nullopt;
    // For example, "300" gives 255 and "-5" gives 0.
    return std::uint32_t(std::clamp<std::int64_t>(*value, 0, 255));
}

} // namespace

// createControls must run before connectEvents, which needs the widgets. connectEvents must run
// before Form_Load, so that Form_Load's setText and addItem calls already reach the handlers that
// fill the preview fields.
frmTxtSet::frmTxtSet(AppState& state, Seams seams, SettingWriter writeSetting, QCheckBox* chkInfoTxt,
                     QWidget* parent)
    : QDialog(parent), state_(state), seams_(seams), writeSetting_(std::move(writeSetting)),
      chkInfoTxt_(chkInfoTxt) {
    setObjectName(QStringLiteral("frmTxtSet"));
    setWindowTitle(kCaption);
    // A title and nothing else: no close, minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Uses the same units as every make<> call below.
    setFixedSize(px(6135), px(3750));
    createControls();
    connectEvents();
    Form_Load();
}

frmTxtSet::~frmTxtSet() {
    // Undoes the two InstallButtonPainter calls made in Form_Load.
    RemoveButtonPainter(Frame2);
    RemoveButtonPainter(this);
}

void frmTxtSet::createControls() {
    cmdOK = make<QPushButton>(this, "cmdOK", 4860, 195, 1185, 495);
    cmdOK->setText(QStringLiteral("确定"));
    cmdOK->setDefault(true);
    cmdNO = make<QPushButton>(this, "cmdNO", 4860, 765, 1185, 495);
    cmdNO->setText(QStringLiteral("取消"));

    Frame2 = make<QGroupBox>(this, "Frame2", 105, 120, 4695, 3240);
    Frame2->setTitle(QStringLiteral(" 参数设置"));
    autoLabel(Frame2, nullptr, QStringLiteral("文字:"), 150, 368);
    txtText = make<QLineEdit>(Frame2, "txtText", 780, 323, 1740, 315);
    txtText->setText(kInitialText);
    cmdToday = make<QPushButton>(Frame2, "cmdToday", 2550, 323, 555, 315);
    cmdToday->setText(QStringLiteral("日期"));
    // Without auto-default, Enter keeps going to cmdOK even while this button has focus.
    cmdToday->setAutoDefault(false);
    autoLabel(Frame2, nullptr, QStringLiteral("大小:"), 3270, 368);
    txtSize = make<QLineEdit>(Frame2, "txtSize", 3855, 323, 660, 315);
    txtSize->setText(kInitialSize);

    autoLabel(Frame2, nullptr, QStringLiteral("字体:"), 150, 885);
    cmbFont = make<QComboBox>(Frame2, "cmbFont", 780, 840, 1350, 315);
    autoLabel(Frame2, nullptr, QStringLiteral("颜色:"), 150, 1320);
    cmbColor = make<QComboBox>(Frame2, "cmbColor", 780, 1275, 1350, 315);
    // Typed names are never added as entries, so cmbColor's indices stay in step with kColours.
    for (QComboBox* box : {cmbFont, cmbColor}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    chkUser = make<QCheckBox>(Frame2, "chkUser", 780, 1695, 1350, 255);
    chkUser->setText(QStringLiteral("自定义颜色"));

    const QString names[] = {QStringLiteral("红:"), QStringLiteral("绿:"), QStringLiteral("蓝:")};
    const char* objectNames[] = {"txtR", "txtG", "txtB"};
    const int tops[] = {2070, 2445, 2805};
    QLineEdit** boxes[] = {&txtR, &txtG, &txtB};
    // Creates one label and one box per component. The boxes start at "0" and stay disabled until
    // chkUser is ticked.
    for (int i = 0; i < 3; ++i) {
        autoLabel(Frame2, nullptr, names[i], 1005, tops[i] + 45);
        *boxes[i] = make<QLineEdit>(Frame2, objectNames[i], 1455, tops[i], 630, 300);
        (*boxes[i])->setText(QStringLiteral("0"));
        (*boxes[i])->setEnabled(false);
    }

    Frame1 = make<QGroupBox>(Frame2, "Frame1", 2205, 825, 2325, 2280);
    Frame1->setTitle(QStringLiteral(" 预览 "));
    txtPre = make<QPlainTextEdit>(Frame1, "txtPre", 120, 270, 2055, 1860);
    txtPre->setReadOnly(true);
    txtPre->setPlainText(kInitialText + QLatin1Char('\n'));

    Label7 = make<QLabel>(this, "Label7", 105, 3435, 5900, 255);
    Label7->setText(QStringLiteral("请根据您的需要设置文字水印的参数。"));
}

void frmTxtSet::connectEvents() {
    connect(cmdOK, &QPushButton::clicked, this, &frmTxtSet::cmdOK_Click);
    connect(cmdNO, &QPushButton::clicked, this, &frmTxtSet::cmdNO_Click);
    connect(cmdToday, &QPushButton::clicked, this, &frmTxtSet::cmdToday_Click);
    // Also runs on setText from code, so cmdToday and Form_Load keep previewText_ in step with the
    // box.
    connect(txtText, &QLineEdit::textChanged, this, [this](const QString& text) {
        previewText_ = text;
        showSample();
    });
    // Only a name picked from the list changes the sample; a typed one waits for OK.
    connect(cmbFont, &QComboBox::activated, this, [this] {
        previewFont_ = cmbFont->currentText();
        showSample();
    });
    // A text that is not a finite number, such as "abc" or "", keeps the last size. "12.5" gives
    // 12.5.
    connect(txtSize, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        const float size = text.trimmed().toFloat(&ok);
        if (ok && std::isfinite(size)) {
            previewSize_ = size;
            showSample();
        }
    });
    // Through onListClick, picking the entry already chosen runs this again. Picking black after
    // custom RGB values therefore brings the sample back to black.
    onListClick(cmbColor, this, [this] {
        const int index = cmbColor->currentIndex();
        // A typed name that matches no entry can leave the index at -1; that is ignored here.
        if (index < 0 || index >= int(std::size(kColours)))
            return;
        previewColor_ = kColours[index].value;
        showSample();
    });
    // Ticking only enables the boxes; their values reach the sample at their next text change.
    connect(chkUser, &QCheckBox::toggled, this, [this](bool on) {
        for (QLineEdit* box : {txtR, txtG, txtB})
            box->setEnabled(on);
    });
    for (QLineEdit* box : {txtR, txtG, txtB})
        connect(box, &QLineEdit::textChanged, this, &frmTxtSet::customColourChanged);
    // Routes clicks in these boxes through eventFilter.
    for (QLineEdit* box : {txtText, txtSize, txtR, txtG, txtB})
        box->installEventFilter(this);
}

void frmTxtSet::Form_Load() {
    InstallButtonPainter(this);
    InstallButtonPainter(Frame2);

    // Every installed font family becomes an entry.
    cmbFont->addItems(QFontDatabase::families());
    previewFont_ = kInitialFont;
    // An editable box takes this name even when no entry matches it.
    cmbFont->setCurrentText(kInitialFont);
    txtSize->setText(kInitialSize);

    const TextMarkRecord& style = state_.TextMarkStyle;
    if (!style.Text.isEmpty())
        txtText->setText(style.Text);
    // Read back explicitly, because setText emits nothing when the text is unchanged.
    previewText_ = txtText->text();
    if (!style.Font.isEmpty())
        cmbFont->setCurrentText(style.Font);
    // Always replaces the initial size with the stored one, and through textChanged sets
    // previewSize_.
    txtSize->setText(QString::number(style.Size));

    // Every opening starts at black, whatever colour is in effect.
    for (const ListColour& c : kColours)
        cmbColor->addItem(c.name);
    cmbColor->setCurrentIndex(0);
    previewColor_ = kColours[0].value;
    showSample();

    txtText->setFocus();
    txtText->selectAll();
}

std::uint32_t frmTxtSet::listColour(int index) {
    // Any index outside the list gives 0, black.
    return index >= 0 && index < int(std::size(kColours)) ? kColours[index].value : 0;
}

void frmTxtSet::customColourChanged() {
    const auto r = component(txtR), g = component(txtG), b = component(txtB);
    if (!r || !g || !b)
        return;
    // For example, R 255, G 128, B 0 gives 255 + 128*256 = 33023, that is 0x000080FF.
    previewColor_ = *r + *g * 256 + *b * 65536;
    showSample();
}

void frmTxtSet::showSample() {
    txtPre->setPlainText(previewText_);
    QFont font(previewFont_);
    // The sample stays legible and cheap to draw whatever size is typed; the typed
    // size itself is what OK stores.
    font.setPointSizeF(std::clamp(double(previewSize_), 1.0, 200.0));
    txtPre->setFont(font);
    QPalette pal = txtPre->palette();
    pal.setColor(QPalette::Text, toQColor(previewColor_));
    txtPre->setPalette(pal);
}

void frmTxtSet::cmdToday_Click() {
    // The time comes from the injected clock, not from the system directly.
    const QDate today = seams_.clock->now().date();
    txtText->setText(
        kDateFormat.arg(today.year(), 4, 10, QLatin1Char('0')).arg(today.month()).arg(today.day()));
}

void frmTxtSet::cmdOK_Click() {
    // The box is checked but previewText_ is stored. The textChanged handler keeps the two equal.
    if (txtText->text().isEmpty()) {
        seams_.dialogs->error(this, kEmptyText);
        txtText->setFocus();
        return;
    }
    // Only emptiness is checked. A text that does not parse stores the last size that did.
    if (txtSize->text().isEmpty()) {
        seams_.dialogs->error(this, kEmptySize);
        txtSize->setFocus();
        return;
    }
    TextMarkRecord& style = state_.TextMarkStyle;
    style.Text = previewText_;
    // The size is a 16-bit number; one beyond that keeps the size in effect.
    const double size = roundHalfEven(previewSize_);
    if (size >= std::numeric_limits<std::int16_t>::min() && size <= std::numeric_limits<std::int16_t>::max())
        style.Size = int(size);
    // The colour is kept in the state for this session only; it is not written to the settings
    // below.
    style.Color = std::int32_t(previewColor_);
    style.Font = cmbFont->currentText();
    // With no writer, the style is updated but nothing is saved.
    if (writeSetting_) {
        writeSetting_(Setting::sText, style.Text);
        writeSetting_(Setting::iSize, QString::number(style.Size));
        writeSetting_(Setting::sFont, style.Font);
    }
    // Esc and the window manager close through reject, which leaves closedBy_ at its initial Esc.
    closedBy_ = TextDialogClose::Ok;
    done(Accepted);
}

void frmTxtSet::cmdNO_Click() {
    if (chkInfoTxt_)
        chkInfoTxt_->setChecked(false);
    // Only the text is emptied; font, size and colour stay as they were.
    state_.TextMarkStyle.Text.clear();
    closedBy_ = TextDialogClose::Cancel;
    done(Rejected);
}

void frmTxtSet::reject() {
    // Skips cmdNO_Click's side effects, so closing this way changes no state.
    done(Rejected);
}

void frmTxtSet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Esc closes the dialog from the text box only; elsewhere it does nothing.
        if (focusWidget() == txtText)
            reject();
        // Accepted in every case, so QDialog never sees Esc and cannot close the dialog by its own
        // handling.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmTxtSet::eventFilter(QObject* watched, QEvent* event) {
    // A click into a box selects its whole text, so that typing replaces it.
    if (event->type() == QEvent::MouseButtonRelease) {
        // The event is never consumed; the box still handles the release normally.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            box->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mevo
