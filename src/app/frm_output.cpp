#include "app/frm_output.h"

#include "core/settings_store.h"
#include "look/button_painter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mevo {

namespace {

// The lists' entries, in the order of their values.
const QStringList kFits = {QStringLiteral("宽度优先(按主窗口的宽度和高度)"), QStringLiteral("长边等于宽度"),
                           QStringLiteral("限制在宽×高以内"), QStringLiteral("放在宽×高的画布中央(方图)")};
const QStringList kFormats = {QStringLiteral("按主窗口(JPG/BMP)"), QStringLiteral("JPG"),
                              QStringLiteral("BMP"), QStringLiteral("WebP"),
                              QStringLiteral("PNG(无损,保留透明)")};
const QStringList kMetadata = {QStringLiteral("全部去掉"), QStringLiteral("保留(去掉GPS位置)"),
                               QStringLiteral("全部保留(含GPS位置)")};
const QStringList kSharpen = {QStringLiteral("不锐化"), QStringLiteral("轻微"), QStringLiteral("标准"),
                              QStringLiteral("强")};
constexpr OutputFormat kFormatOrder[] = {OutputFormat::Jpg, OutputFormat::Bmp, OutputFormat::Webp,
                                         OutputFormat::Png};

QComboBox* list(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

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
    txtCanvas->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{0,6}")), txtCanvas));
    chkNoEnlarge = new QCheckBox(QStringLiteral("小于所设尺寸的图片不放大"), this);
    chkNoEnlarge->setObjectName(QStringLiteral("chkNoEnlarge"));
    spnMarkWidth = number(this, "spnMarkWidth", 0, 100, QStringLiteral("原始大小"));
    spnMarkWidth->setSuffix(QStringLiteral(" %"));
    cmbFormat = list(this, "cmbFormat", kFormats);
    spnMaxKb = number(this, "spnMaxKb", 0, 1000000, QStringLiteral("不限制"));
    spnMaxKb->setSuffix(QStringLiteral(" KB"));
    spnMinQuality = number(this, "spnMinQuality", kMinJpegQuality, kMaxJpegQuality);
    cmbMetadata = list(this, "cmbMetadata", kMetadata);
    cmbSharpen = list(this, "cmbSharpen", kSharpen);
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
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdNO);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addSpacing(6);
    all->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(cmdOK, &QPushButton::clicked, this, &frmOutput::cmdOK_Click);
    connect(cmdNO, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmbFit, &QComboBox::currentIndexChanged, this,
            [this](int index) { txtCanvas->setEnabled(index == int(FitMode::Canvas)); });
    connect(spnMaxKb, &QSpinBox::valueChanged, this, [this](int kb) { spnMinQuality->setEnabled(kb > 0); });

    InstallButtonPainter(this);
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
}

OutputSettings frmOutput::chosen() const {
    OutputSettings o;
    o.fit = FitMode(cmbFit->currentIndex());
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
    return o;
}

void frmOutput::cmdOK_Click() {
    output_ = chosen();
    writeOutputSettings(settings_, output_);
    accept();
}

} // namespace mevo
