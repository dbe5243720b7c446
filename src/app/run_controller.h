#pragma once

#include "batch/profile.h"

#include <QObject>
#include <functional>
#include <memory>

class QDialog;

namespace mevo {

class BatchRun;
class frmMain;

// The main window's side of a batch run and of everything around it: "开始处理" with its
// checks, the progress caption and "停止处理", the size and renaming boxes, the output
// folder command, the network settings window, the version check and the menu links.
class RunController : public QObject {
    Q_OBJECT
public:
    explicit RunController(frmMain& window);
    ~RunController() override;

    void cmdDone_Click();
    void cmdStop_Click();
    void cmdODir_Click();
    void mSetFtp_Click();
    void mHNewVer_Click();

    bool isRunning() const;
    // The run in progress, if any (for tests and the window's close).
    BatchRun* run() const { return run_.get(); }

    // How modal windows opened here are shown; exec() unless replaced. Tests open them
    // without a nested event loop and drive them before returning.
    std::function<int(QDialog&)> showModal;
    // Worker threads of the next run; 0 = one per core.
    int jobs = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    // The ticked output profiles, read from their files; nothing when one cannot be used
    // (the user was told why).
    std::optional<QList<Profile>> runProfiles();
    // An empty list: the window's own settings.
    void startRun(const QList<Profile>& profiles);
    void runFinished();

    frmMain& w_;
    std::unique_ptr<BatchRun> run_;
    bool uploadAtStart_ = false;
};

} // namespace mevo
