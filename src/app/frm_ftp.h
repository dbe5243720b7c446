#pragma once

#include "core/secret_store.h"
#include "core/settings.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mevo {

struct AppState;
class Dialogs;

// What the network settings window works with; everything outlives the window.
struct FtpSettingsContext {
    AppState& state;
    Dialogs& dialogs;
    std::function<QString(Setting key)> readSetting; // "" when absent
    SettingWriter writeSetting;
    // The keyring, asked without blocking (it may be prompting the user meanwhile). The
    // stored password arrives later, unless receiver is gone by then.
    std::function<void(QObject* receiver, std::function<void(std::optional<QString>)> arrived)>
        lookupPassword;
    // Puts the password into the keyring without blocking; finished gets the outcome later,
    // on the main window's thread, also after the window here has closed.
    std::function<void(const QString& password, std::function<void(SecretOutcome)> finished)> storePassword;
    std::function<void()> useHostedSpace;           // the hosted target, as at start
    std::function<void(const QString&)> showStatus; // the main window's status line
    std::function<void()> openHelp;                 // the help page on network settings
    QCheckBox* chkFtp = nullptr;                    // unticked by Cancel
};

// Status line texts when the keyring did not take the password.
inline const QString kFtpPasswordNotSaved =
    QStringLiteral("【提示】没有可用的密钥环服务，密码只在本次运行中有效，未被保存。");
inline const QString kFtpPasswordPromptDismissed =
    QStringLiteral("【提示】新建密钥环的提示已被取消，密码只在本次运行中有效，未被保存。");
inline const QString kFtpPasswordKeyringLocked =
    QStringLiteral("【提示】密钥环已锁定且未被解锁，密码只在本次运行中有效，未被保存。");
inline const QString kFtpPasswordKeyringRefused =
    QStringLiteral("【提示】密钥环拒绝保存密码，密码只在本次运行中有效，未被保存。");

// What the status line says about how storing the password ended; empty when the keyring
// took it or the request was cancelled.
QString passwordStoreStatus(SecretOutcome outcome);

// Splits the folder text at its last "/": up to and including it is the web root, the rest
// the picture folder. Without "/" the web root is empty.
std::pair<QString, QString> splitUploadFolder(const QString& folder);

// The network settings window: the hosted space or the user's own FTP server. OK sets the
// upload target; Cancel switches uploading off. The password lives in the keyring.
class frmFtp : public QDialog {
    Q_OBJECT
public:
    explicit frmFtp(FtpSettingsContext context, QWidget* parent = nullptr);
    ~frmFtp() override;

    void optR8_Click();
    void optUser_Click();
    void Command1_Click(); // OK
    void Command2_Click(); // Cancel

    QRadioButton* optR8 = nullptr;
    QRadioButton* optUser = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;

public Q_SLOTS:
    void reject() override;

private:
    FtpSettingsContext ctx_;
};

} // namespace mevo
