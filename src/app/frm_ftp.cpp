#include "app/frm_ftp.h"

#include "core/app_state.h"
#include "core/seams.h"
#include "look/button_painter.h"
#include "look/twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace mevo {

namespace {

const QString kEmptyFields = QStringLiteral("前3个参数设置都不能为空，请检查！");
const QString kExampleAddress = QStringLiteral("ftp://www.example.com");
const QString kExampleUser = QStringLiteral("yourname");
const QString kExamplePassword = QStringLiteral("123456");
const QString kExampleFolder = QStringLiteral("wwwroot/yourDir");

QString withoutTrailingSlash(QString text) {
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

QString passwordStoreStatus(SecretOutcome outcome) {
    switch (outcome) {
    case SecretOutcome::Stored:
    case SecretOutcome::Cancelled:
        return {};
    case SecretOutcome::NoService:
        return kFtpPasswordNotSaved;
    case SecretOutcome::Dismissed:
        return kFtpPasswordPromptDismissed;
    case SecretOutcome::Locked:
        return kFtpPasswordKeyringLocked;
    case SecretOutcome::Failed:
        return kFtpPasswordKeyringRefused;
    }
    return {};
}

std::pair<QString, QString> splitUploadFolder(const QString& folder) {
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), folder};
    return {folder.left(slash + 1), folder.mid(slash + 1)};
}

frmFtp::frmFtp(FtpSettingsContext context, QWidget* parent) : QDialog(parent), ctx_(std::move(context)) {
    setObjectName(QStringLiteral("frmFtp"));
    setWindowTitle(QStringLiteral("网络设置"));
    // Left only through its buttons: no close box, and Esc does nothing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // 5100 x 4005 twips inside: the buttons reach down to 3900 twips.
    setFixedSize(px(5100), px(4005));

    optR8 = place(new QRadioButton(QStringLiteral("使用Mevo空间"), this), "optR8", 135, 135, 4185, 285);
    optUser = place(new QRadioButton(QStringLiteral("我自己有空间(仅支持Ftp模式上传及简单调用)。"), this),
                    "optUser", 135, 480, 4245, 270);
    Frame1 = place(new QGroupBox(QStringLiteral("参数设置 "), this), "Frame1", 135, 810, 4845, 2505);
    Label1 = autoLabel(Frame1, "Label1", QStringLiteral("FTP地址:"), 210, 405);
    Text1 = place(new QLineEdit(kExampleAddress, Frame1), "Text1", 1215, 285, 3390, 405);
    Label2 = autoLabel(Frame1, "Label2", QStringLiteral("用户名:"), 210, 945);
    Text2 = place(new QLineEdit(kExampleUser, Frame1), "Text2", 1215, 825, 3390, 405);
    Label3 = autoLabel(Frame1, "Label3", QStringLiteral("密码:"), 210, 1485);
    Text3 = place(new QLineEdit(kExamplePassword, Frame1), "Text3", 1215, 1365, 3390, 405);
    Text3->setEchoMode(QLineEdit::Password);
    Label4 = autoLabel(Frame1, "Label4", QStringLiteral("WWW根目录及放图片的文件夹:"), 180, 2010);
    Text4 = place(new QLineEdit(kExampleFolder, Frame1), "Text4", 2595, 1890, 2010, 405);
    // The label is wider than the room left of its box: it breaks onto a second line there.
    if (Label4->geometry().right() >= Text4->x() - 4) {
        Label4->setWordWrap(true);
        const int width = Text4->x() - 4 - Label4->x();
        Label4->setGeometry(Label4->x(), Text4->y() - 4, width, Label4->heightForWidth(width));
    }
    Command3 = place(new QPushButton(QStringLiteral("帮助"), this), "Command3", 135, 3390, 795, 510);
    Command2 = place(new QPushButton(QStringLiteral("取消"), this), "Command2", 2505, 3390, 1170, 510);
    Command1 = place(new QPushButton(QStringLiteral("确定"), this), "Command1", 3810, 3390, 1170, 510);
    widenToText(this);

    connect(optR8, &QRadioButton::clicked, this, &frmFtp::optR8_Click);
    connect(optUser, &QRadioButton::clicked, this, &frmFtp::optUser_Click);
    connect(Command1, &QPushButton::clicked, this, &frmFtp::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmFtp::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, [this] {
        if (ctx_.openHelp)
            ctx_.openHelp();
    });

    // Every opening starts from the layout, whatever target is in use.
    InstallButtonPainter(this);
    optR8->setChecked(true);
    Frame1->setEnabled(false);
}

frmFtp::~frmFtp() {
    RemoveButtonPainter(this);
}

void frmFtp::optR8_Click() {
    Frame1->setEnabled(false);
}

void frmFtp::optUser_Click() {
    Frame1->setEnabled(true);
    Text1->setText(ctx_.readSetting(Setting::FtpName));
    Text2->setText(ctx_.readSetting(Setting::FtpUser));
    // The password comes from the keyring, never from the settings file. The keyring may
    // first ask the user to unlock it: the box is filled when the answer comes, unless
    // something has been typed into it by then.
    Text3->setText(QString()); // unlike clear(), this leaves the box unmodified
    ctx_.lookupPassword(this, [this](std::optional<QString> password) {
        if (password && !Text3->isModified())
            Text3->setText(*password);
    });
    Text4->setText(ctx_.readSetting(Setting::FtpDir));
    Text1->setFocus();
    Text1->selectAll();
}

void frmFtp::Command1_Click() {
    AppState& s = ctx_.state;
    if (optR8->isChecked()) {
        ctx_.useHostedSpace();
        accept();
        return;
    }
    if (Text1->text().isEmpty() || Text2->text().isEmpty() || Text3->text().isEmpty()) {
        ctx_.dialogs.error(this, kEmptyFields);
        return;
    }
    s.FtpName = withoutTrailingSlash(Text1->text());
    s.FtpUser = Text2->text();
    s.FtpPSW = Text3->text();
    const QString folder = withoutTrailingSlash(Text4->text());
    ctx_.writeSetting(Setting::FtpName, s.FtpName);
    ctx_.writeSetting(Setting::FtpUser, s.FtpUser);
    // The password is in use at once; the keyring may take its time (a prompt that waits for
    // the user) and the status line tells how it ended.
    ctx_.storePassword(s.FtpPSW, [showStatus = ctx_.showStatus](SecretOutcome outcome) {
        const QString text = passwordStoreStatus(outcome);
        if (!text.isEmpty() && showStatus)
            showStatus(text);
    });
    ctx_.writeSetting(Setting::FtpDir, folder);
    // The web address base is the FTP address without its "ftp://".
    if (s.FtpName.size() >= 6)
        s.HttpBase = QStringLiteral("http://") + s.FtpName.mid(6);
    std::tie(s.WebRootDir, s.UploadFolder) = splitUploadFolder(folder);
    accept();
}

void frmFtp::Command2_Click() {
    if (ctx_.chkFtp)
        ctx_.chkFtp->setChecked(false);
    done(QDialog::Rejected);
}

// The window is left through its buttons only: Esc does nothing.
void frmFtp::reject() {}

} // namespace mevo
