#pragma once

#include "spacemanager/remote_folder.h"

#include <QFutureWatcher>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QWebEngineView;

namespace mevo {

struct OrbiskContext {
    ManagerSpace space;
    QString startPage;     // shown when the window opens; nothing when empty
    QString programFolder; // where Temp.htm is written
    // The time-outs of the FTP calls; the window sets cancelRequested itself.
    FtpOptions ftp;
};

inline const QString kOrbiskCaption = QStringLiteral("Mevo网络空间管理器2.0");

// The space manager's window: lists the pictures of the account folder as web addresses,
// shows the selected one in the embedded browser, copies its address and deletes it from
// the server. Listing and deleting run off the window's thread; meanwhile the window keeps
// answering, shows the hourglass and takes no second import or delete.
class frmOrbisk : public QWidget {
    Q_OBJECT
public:
    explicit frmOrbisk(OrbiskContext context, QWidget* parent = nullptr);
    ~frmOrbisk() override;

    QPushButton* Command2 = nullptr; // "导入"
    QPushButton* cmdDel = nullptr;   // "删除"
    QPushButton* Command1 = nullptr; // "复制URL"
    QLabel* lSt = nullptr;
    QListWidget* List1 = nullptr;
    QWebEngineView* Web = nullptr;

    void Command2_Click(); // import
    void List1_Click();    // select
    void Command1_Click(); // copy
    void cmdDel_Click();   // delete

    // True while an import or a delete waits for the server.
    bool busy() const { return busy_; }
    QString tempPagePath() const;

signals:
    // An import or delete has ended and its outcome is shown.
    void serverCallEnded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Resize();
    void Form_Unload();
    void showCount();
    void enableEntryButtons();
    QString selectedEntry() const;
    FtpOptions callOptions();
    void runOffThread(const QString& waitingText, std::function<void()> work, std::function<void()> done);
    void onCallEnded();
    void cancelCall();

    OrbiskContext context_;
    QFutureWatcher<void> watcher_;
    std::function<void()> done_;
    std::shared_ptr<std::atomic_bool> cancel_;
    bool busy_ = false;
};

} // namespace mevo
