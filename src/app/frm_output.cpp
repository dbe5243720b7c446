/*
 * Builds the modal output-settings window, fills it from the OutputSettings it was given and, on
 * OK, writes the edited copy back to that object and to the settings store. The constructor
 * creates the widgets and wires the ones that depend on each other: fit mode to canvas colour,
 * size cap to minimum quality, each size rule's box to its two spin boxes, and the template to its
 * check. Only then does it call showSettings. chosen() reads every widget back into a fresh
 * OutputSettings and takes the rules the window does not show from the old one. Combo indexes are
 * cast straight to and from enum values, except the format list, which goes through kFormatOrder.
 */
#include "app/frm_output.h"

#include "batch/name_template.h"
#include "core/settings_store.h"
#include "look/button_painter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <tuple>

namespace mevo {

namespace {

// The lists' entries, in the order of their values.
const QStringList kFits = {QStringLiteral("宽度优先(按主窗口的宽度和高度)"), QStringLiteral("长边等于宽度"),
                           QStringLiteral("限制在宽×高以内"), QStringLiteral("放在宽×高的画布中央(方图)")};
// Entry 0 stands for any format outside kFormatOrder, and entry k+1 is kFormatOrder[k], so entries
// 1 to 4 must stay in step with that array.
const QStringList kFormats = {QStringLiteral("按主窗口(JPG/BMP)"), QStringLiteral("JPG"),
                              QStringLiteral("BMP"), QStringLiteral("WebP"),
                              QStringLiteral("PNG(无损,保留透明)")};
const QStringList kMetadata = {QStringLiteral("全部去掉"), QStringLiteral("保留(去掉GPS位置)"),
                               QStringLiteral("全部保留(含GPS位置)")};
const QStringList kSharpen = {QStringLiteral("不锐化"), QStringLiteral("轻微"), QStringLiteral("标准"),
                              QStringLiteral("强")};
// Shared order for the format list (offset by one) and for the chkRuleFormat boxes, whose object
// names and labels in the constructor follow the same JPG, BMP, WebP, PNG order.
constexpr OutputFormat kFormatOrder[] = {OutputFormat::Jpg, OutputFormat::Bmp, OutputFormat::Webp,
                                         OutputFormat::Png};

// Shown as the template box's tooltip and, whenever the template has no problem, as the text of
// the line under it.
const QString kTemplateHelp =
    QStringLiteral("{name} 原文件名  {sku} 货号(文件名中第一个_或-之前)  {n} 序号(从1起)  {n:3} 三位序号  "
                   "{w} {h} 宽高  {profile} 方案名  {date} 日期");
// What the size boxes of a rule show while the rule is off.
constexpr int kRuleSideShown = 800;

// Parented to `parent`, so Qt deletes it along with that widget.
QCheckBox* check(QWidget* parent, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// A width × height row in pixels; the returned layout and its labels get an owner only when the
// caller adds the row to a layout.
QHBoxLayout* sizeRow(QSpinBox* width, QSpinBox* height) {
    auto* row = new QHBoxLayout;
    row->addWidget(width);
    row->addWidget(new QLabel(QStringLiteral("×")));
    row->addWidget(height);
    row->addWidget(new QLabel(QStringLiteral("像素")));
    row->addStretch();
    return row;
}

QComboBox* list(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

// Qt shows the special value text instead of the number when the value equals the minimum. Every
// call that passes zeroText uses 0 as the minimum, so spnMaxKb at 0, for example, reads as no
// limit rather than 0 KB.
QSpinBox* number(QWidget* parent, const char* name, int minimum, int maximum, const QString& zeroText = {}) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(minimum, maximum);
    if (!zeroText.isEmpty())
        s->setSpecialValueText(zeroText);
    return s;
}

} // namespace

frmOutput::frmOutput(OutputSettings& output, SettingsStore& settings, QWidget* parent)
    : QDialog(parent), output_(output), settings_(settings) {
    setObjectName(QStringLiteral("frmOutput"));
    setWindowTitle(QStringLiteral("输出设置"));
    setModal(true);

    cmbFit = list(this, "cmbFit", kFits);
    txtCanvas = new QLineEdit(this);
    txtCanvas->setObjectName(QStringLiteral("txtCanvas"));
    // Accepts an optional # and up to six hex digits, so partial input such as #1F can be typed;
    // chosen() decides what happens when the text does not make a colour.
    txtCanvas->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{0,6}")), txtCanvas));
    chkNoEnlarge = new QCheckBox(QStringLiteral("小于所设尺寸的图片不放大"), this);
    chkNoEnlarge->setObjectName(QStringLiteral("chkNoEnlarge"));
    // 0 to 100 percent; 0 shows the original-size text instead of a number.
    spnMarkWidth = number(this, "spnMarkWidth", 0, 100, QStringLiteral("原始大小"));
    spnMarkWidth->setSuffix(QStringLiteral(" %"));
    cmbFormat = list(this, "cmbFormat", kFormats);
    spnMaxKb = number(this, "spnMaxKb", 0, 1000000, QStringLiteral("不限制"));
    spnMaxKb->setSuffix(QStringLiteral(" KB"));
    spnMinQuality = number(this, "spnMinQuality", kMinJpegQuality, kMaxJpegQuality);
    cmbMetadata = list(this, "cmbMetadata", kMetadata);
    cmbSharpen = list(this, "cmbSharpen", kSharpen);
    txtNameTemplate = new QLineEdit(this);
    txtNameTemplate->setObjectName(QStringLiteral("txtNameTemplate"));
    txtNameTemplate->setPlaceholderText(QStringLiteral("空白: 按主窗口的改名设置"));
    txtNameTemplate->setToolTip(kTemplateHelp);
    // Starts with the help text; checkTemplate swaps in the problem, in red, while the template
    // has one.
    lblTemplateProblem = new QLabel(kTemplateHelp, this);
    lblTemplateProblem->setObjectName(QStringLiteral("lblTemplateProblem"));
    lblTemplateProblem->setWordWrap(true);

    auto* rules = new QGroupBox(QStringLiteral("平台规则(处理后逐张核对)"), this);
    rules->setObjectName(QStringLiteral("grpRules"));
    chkRuleMin = check(rules, "chkRuleMin", QStringLiteral("最小尺寸"));
    // Rule sides start at 1, so a rule that is switched on cannot ask for a zero width or height.
    spnRuleMinW = number(rules, "spnRuleMinW", 1, kLargestRuleSide);
    spnRuleMinH = number(rules, "spnRuleMinH", 1, kLargestRuleSide);
    chkRuleMax = check(rules, "chkRuleMax", QStringLiteral("最大尺寸"));
    spnRuleMaxW = number(rules, "spnRuleMaxW", 1, kLargestRuleSide);
    spnRuleMaxH = number(rules, "spnRuleMaxH", 1, kLargestRuleSide);
    chkRuleSquare = check(rules, "chkRuleSquare", QStringLiteral("必须是方图"));
    spnRuleMaxKb = number(rules, "spnRuleMaxKb", 0, 1000000, QStringLiteral("不限制"));
    spnRuleMaxKb->setSuffix(QStringLiteral(" KB"));
    const char* formatNames[] = {"chkRuleJpg", "chkRuleBmp", "chkRuleWebp", "chkRulePng"};
    const QString formatTexts[] = {QStringLiteral("JPG"), QStringLiteral("BMP"), QStringLiteral("WebP"),
                                   QStringLiteral("PNG")};
    // Box k stands for kFormatOrder[k]; showSettings and chosen index the array the same way.
    for (int k = 0; k < 4; ++k)
        chkRuleFormat[k] = check(rules, formatNames[k], formatTexts[k]);
    chkRuleWhite = check(rules, "chkRuleWhite", QStringLiteral("白底(图片边缘以近白色为主)"));
    auto* ruleForm = new QFormLayout(rules);
    ruleForm->addRow(chkRuleMin, sizeRow(spnRuleMinW, spnRuleMinH));
    ruleForm->addRow(chkRuleMax, sizeRow(spnRuleMaxW, spnRuleMaxH));
    // An empty label puts the check box in the field column, lined up with the spin boxes above
    // it.
    ruleForm->addRow(QString(), chkRuleSquare);
    ruleForm->addRow(QStringLiteral("文件大小不超过:"), spnRuleMaxKb);
    auto* formats = new QHBoxLayout;
    for (QCheckBox* c : chkRuleFormat)
        formats->addWidget(c);
    formats->addStretch();
    ruleForm->addRow(QStringLiteral("允许的格式:"), formats);
    ruleForm->addRow(QString(), chkRuleWhite);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdNO = new QPushButton(QStringLiteral("取消"), this);
    cmdNO->setObjectName(QStringLiteral("cmdNO"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("尺寸方式:"), cmbFit);
    form->addRow(QStringLiteral("画布颜色:"), txtCanvas);
    form->addRow(QString(), chkNoEnlarge);
    form->addRow(QStringLiteral("图片水印宽度:"), spnMarkWidth);
    form->addRow(QStringLiteral("输出格式:"), cmbFormat);
    form->addRow(QStringLiteral("文件大小上限(JPG/WebP):"), spnMaxKb);
    form->addRow(QStringLiteral("最低质量:"), spnMinQuality);
    form->addRow(QStringLiteral("照片信息(EXIF等):"), cmbMetadata);
    form->addRow(QStringLiteral("缩小后锐化:"), cmbSharpen);
    form->addRow(QStringLiteral("文件名模板:"), txtNameTemplate);
    form->addRow(QString(), lblTemplateProblem);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdNO);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(rules);
    all->addSpacing(6);
    all->addLayout(buttons);
    // Fixes the window at the size its finished layout asks for, so this has to come after every
    // row is added.
    setFixedSize(sizeHint());

    connect(cmdOK, &QPushButton::clicked, this, &frmOutput::cmdOK_Click);
    // Cancel only rejects; output_ and the settings change only in cmdOK_Click, so nothing needs
    // undoing.
    connect(cmdNO, &QPushButton::clicked, this, &QDialog::reject);
    // The canvas colour is editable only with the canvas fit; this relies on the combo index
    // equalling the FitMode value.
    connect(cmbFit, &QComboBox::currentIndexChanged, this,
            [this](int index) { txtCanvas->setEnabled(index == int(FitMode::Canvas)); });
    // A minimum quality matters only while a size cap is set; 0 KB means no cap.
    connect(spnMaxKb, &QSpinBox::valueChanged, this, [this](int kb) { spnMinQuality->setEnabled(kb > 0); });
    connect(txtNameTemplate, &QLineEdit::textChanged, this, &frmOutput::checkTemplate);
    // The init-capture copies the pointer pair into the lambda, because a structured binding
    // cannot be captured directly before C++20 and the loop's pair is gone once the loop ends.
    for (auto [box, spins] : {std::pair{chkRuleMin, std::pair{spnRuleMinW, spnRuleMinH}},
                              std::pair{chkRuleMax, std::pair{spnRuleMaxW, spnRuleMaxH}}})
        connect(box, &QCheckBox::toggled, this, [spins = spins](bool on) {
            spins.first->setEnabled(on);
            spins.second->setEnabled(on);
        });

    // Paired with RemoveButtonPainter in the destructor.
    InstallButtonPainter(this);
    // This runs after the connections, but showSettings still sets each enabled state itself. A
    // value equal to the widget's current one emits no signal, so the lambdas above would not run.
    // For example, fit Width leaves the combo at index 0, and an off rule leaves an already
    // unchecked box unchanged.
    showSettings(output_);
}

frmOutput::~frmOutput() {
    RemoveButtonPainter(this);
}

void frmOutput::showSettings(const OutputSettings& o) {
    cmbFit->setCurrentIndex(int(o.fit));
    txtCanvas->setText(colorText(o.canvasColor));
    txtCanvas->setEnabled(o.fit == FitMode::Canvas);
    chkNoEnlarge->setChecked(o.noEnlarge);
    spnMarkWidth->setValue(o.markWidthPercent);
    // Maps the format back to a list entry: Webp matches kFormatOrder[2] and picks entry 3, while
    // a format outside the array leaves entry 0.
    int format = 0;
    for (int k = 0; k < 4; ++k)
        if (o.format == kFormatOrder[k])
            format = k + 1;
    cmbFormat->setCurrentIndex(format);
    spnMaxKb->setValue(o.maxKb);
    spnMinQuality->setValue(o.minQuality);
    spnMinQuality->setEnabled(o.maxKb > 0);
    cmbMetadata->setCurrentIndex(int(o.metadata));
    cmbSharpen->setCurrentIndex(int(o.sharpen));
    txtNameTemplate->setText(o.nameTemplate);
    // Called directly because setText emits textChanged only when the text changes, e.g. an empty
    // template put into an empty box.
    checkTemplate();
    const OutputRules& r = o.rules;
    // Same steps for the minimum and maximum rules. An off rule shows kRuleSideShown in both
    // boxes, greyed out; for example, no maxSize gives an unticked box over a disabled 800 × 800.
    for (auto [box, spinW, spinH, size] : {std::tuple{chkRuleMin, spnRuleMinW, spnRuleMinH, r.minSize},
                                           std::tuple{chkRuleMax, spnRuleMaxW, spnRuleMaxH, r.maxSize}}) {
        box->setChecked(size.has_value());
        spinW->setValue(size ? size->width() : kRuleSideShown);
        spinH->setValue(size ? size->height() : kRuleSideShown);
        spinW->setEnabled(size.has_value());
        spinH->setEnabled(size.has_value());
    }
    chkRuleSquare->setChecked(r.square);
    spnRuleMaxKb->setValue(r.maxKb);
    for (int k = 0; k < 4; ++k)
        chkRuleFormat[k]->setChecked(r.formats.contains(kFormatOrder[k]));
    chkRuleWhite->setChecked(r.whiteBackground);
}

// nameTemplateProblem returns an empty string for a usable template. Then the help text is shown
// in the normal colour and OK is enabled; otherwise the problem is shown in red and OK is
// disabled.
void frmOutput::checkTemplate() {
    const QString problem = nameTemplateProblem(txtNameTemplate->text());
    lblTemplateProblem->setText(problem.isEmpty() ? kTemplateHelp : problem);
    lblTemplateProblem->setStyleSheet(problem.isEmpty() ? QString() : QStringLiteral("color: #C00000;"));
    cmdOK->setEnabled(problem.isEmpty());
}

// Builds the settings from the widgets into a fresh OutputSettings; with list entry 0 the format
// keeps that object's default value.
OutputSettings frmOutput::chosen() const {
    OutputSettings o;
    o.fit = FitMode(cmbFit->currentIndex());
    // When colorFromText gives nothing for the typed text, the colour the dialog was opened with
    // is kept.
    o.canvasColor = colorFromText(txtCanvas->text()).value_or(output_.canvasColor);
    o.noEnlarge = chkNoEnlarge->isChecked();
    o.markWidthPercent = spnMarkWidth->value();
    const int format = cmbFormat->currentIndex();
    if (format > 0)
        o.format = kFormatOrder[format - 1];
    o.maxKb = spnMaxKb->value();
    o.minQuality = spnMinQuality->value();
    o.metadata = MetadataMode(cmbMetadata->currentIndex());
    o.sharpen = Sharpen(cmbSharpen->currentIndex());
    o.nameTemplate = txtNameTemplate->text();
    // What the window does not show is kept as it was.
    o.rules = output_.rules;
    OutputRules& r = o.rules;
    // An unticked rule stores nullopt whatever its boxes hold, so the 800 shown while a rule is
    // off is not stored.
    r.minSize = chkRuleMin->isChecked() ? std::optional(QSize(spnRuleMinW->value(), spnRuleMinH->value()))
                                        : std::nullopt;
    r.maxSize = chkRuleMax->isChecked() ? std::optional(QSize(spnRuleMaxW->value(), spnRuleMaxH->value()))
                                        : std::nullopt;
    r.square = chkRuleSquare->isChecked();
    r.maxKb = spnRuleMaxKb->value();
    // Cleared and rebuilt from the ticks; with none ticked the list stays empty.
    r.formats.clear();
    for (int k = 0; k < 4; ++k)
        if (chkRuleFormat[k]->isChecked())
            r.formats << kFormatOrder[k];
    r.whiteBackground = chkRuleWhite->isChecked();
    return o;
}

// output_ is replaced before writeOutputSettings, so the caller's object and the stored settings
// get the same values; accept() then closes the window.
void frmOutput::cmdOK_Click() {
    output_ = chosen();
    writeOutputSettings(settings_, output_);
    accept();
}

} // namespace mevo
