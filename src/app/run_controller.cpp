/*
 * RunController wires the main window's run buttons, size and renaming boxes, output-folder
 * command, menu links and companion programs to handlers, and drives one BatchRun at a time.
 * cmdDone_Click loads the ticked profiles, checks the inputs and passes them to startRun, which
 * builds each picture's options and starts the BatchRun. The run's queued finished signal reaches
 * runFinished, which merges the run log into the window's AppState, calls CompleteRun and resets
 * the buttons. run_ holds the run from startRun until runFinished releases it, or until a failed
 * start resets it; isRunning and cmdStop_Click both consult it.
 */
#include "app/run_controller.h"

#include "app/frm_ftp.h"
#include "app/frm_main.h"
#include "batch/batch_run.h"
#include "batch/output_name.h"
#include "batch/profile.h"
#include "batch/run_completion.h"
#include "batch/run_rules.h"
#include "batch/upload.h"
#include "core/hosted_space.h"
#include "core/program_folder.h"
#include "core/secret_store.h"
#include "core/settings_store.h"
#include "ftp/ftp_transfer.h"
#include "picturelist/picture_list_controller.h"
#include "shell/launchers.h"
#include "shell/version_check.h"
#include "shell/web_links.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mevo {

RunController::RunController(frmMain& window) : QObject(&window), w_(window) {
    // By default the dialog is shown modally with a nested event loop, and the dialog's result
    // code is returned.
    showModal = [](QDialog& dialog) { return dialog.exec(); };
    connectControls();
}

RunController::~RunController() = default;

bool RunController::isRunning() const {
    return run_ && run_->isRunning();
}

void RunController::connectControls() {
    connect(w_.cmdDone, &QPushButton::clicked, this, &RunController::cmdDone_Click);
    connect(w_.cmdStop, &QPushButton::clicked, this, &RunController::cmdStop_Click);
    connect(w_.cmdODir, &QPushButton::clicked, this, &RunController::cmdODir_Click);
    connect(w_.mTODir, &QAction::triggered, this, &RunController::cmdODir_Click);
    connect(w_.mSetFtp, &QAction::triggered, this, &RunController::mSetFtp_Click);
    connect(w_.mHNewVer, &QAction::triggered, this, &RunController::mHNewVer_Click);

    // The width and height boxes are editable only while resizing is ticked. clicked fires on user
    // clicks, not on setChecked.
    connect(w_.chkResize, &QCheckBox::clicked, this, [this] {
        w_.txtW->setEnabled(w_.chkResize->isChecked());
        w_.txtH->setEnabled(w_.chkResize->isChecked());
    });
    connect(w_.chkRM, &QCheckBox::clicked, this,
            [this] { w_.txtFileName->setEnabled(w_.chkRM->isChecked()); });
    // Every edit goes straight into AppState, so the options callback in startRun picks up the new
    // prefix for the pictures that follow.
    connect(w_.txtFileName, &QLineEdit::textChanged, this,
            [this](const QString& text) { w_.state().NamePrefix = text; });
    for (QLineEdit* box : {w_.txtW, w_.txtH, w_.txtFileName})
        box->installEventFilter(this);

    // The menu links and the companion programs.
    Launcher& launcher = *w_.context().seams.launcher;
    // This value is read once here and captured by value in the link lambdas, so a later change to
    // MakerBase does not reach these menu links.
    const QString makerBase =
        w_.context().settings.text(Setting::MakerBase, defaultMakerBase(w_.context().hosted.HostedWebHost));
    const std::pair<QAction*, WebLink> links[] = {
        {w_.mNTaoBao, WebLink::TaoBao}, {w_.mNPP, WebLink::PaiPai},       {w_.mNYouA, WebLink::YouA},
        {w_.mNEQu, WebLink::EQu},       {w_.mReadMe, WebLink::UserGuide}, {w_.mHWeb, WebLink::MakerSite},
        {w_.mBBS, WebLink::Forum},
    };
    // link = link copies the structured binding into the lambda, because a structured binding
    // cannot be captured directly before C++20.
    for (const auto& [action, link] : links)
        connect(action, &QAction::triggered, this,
                [&launcher, link = link, makerBase] { OpenWebLink(launcher, link, makerBase); });
    connect(w_.mFChangeCode, &QAction::triggered, this, [&launcher] { StartFormatConverter(launcher); });
    connect(w_.mNMySpace, &QAction::triggered, this,
            [this, &launcher] { StartSpaceManager(launcher, *w_.context().seams.dialogs, &w_); });
}

// A click into a size box selects its text and sets the other box to "0"; a click into the
// prefix box selects its text.
bool RunController::eventFilter(QObject* watched, QEvent* event) {
    // The filter acts on release rather than press, so the selection is made after the line edit
    // has handled the press.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == w_.txtW || watched == w_.txtH || watched == w_.txtFileName) {
            auto* box = static_cast<QLineEdit*>(watched);
            box->setCursorPosition(0);
            box->selectAll();
            if (watched == w_.txtW)
                w_.txtH->setText(QStringLiteral("0"));
            else if (watched == w_.txtH)
                w_.txtW->setText(QStringLiteral("0"));
        }
    }
    // The base implementation's result is returned, so the event still reaches the line edit.
    return QObject::eventFilter(watched, event);
}

void RunController::cmdDone_Click() {
    // A click while a run is active is ignored.
    if (isRunning())
        return;
    AppState& s = w_.state();
    PictureListController& list = *w_.pictureList;
    const std::optional<QList<Profile>> profiles = runProfiles();
    // runProfiles has already told the user why.
    if (!profiles)
        return;
    const StartCheck check = checkBeforeRun(list.count(), w_.txtW->text(), w_.txtH->text(), s.OutputDir,
                                            w_.chkFtp->isChecked(), s.FtpName);
    if (check.refusal != StartRefusal::None) {
        w_.context().seams.dialogs->error(&w_, check.message);
        // After the error, each refusal sends the user to the control that fixes it: the add
        // command, the width box, the folder chooser or the network settings.
        switch (check.refusal) {
        case StartRefusal::EmptyList:
            w_.cmdAdd->click();
            break;
        case StartRefusal::BothSizesZero:
            w_.txtW->setFocus();
            w_.txtW->selectAll();
            break;
        case StartRefusal::NoOutputFolder:
            w_.cmdODir->click();
            break;
        case StartRefusal::NoUploadAddress:
            mSetFtp_Click();
            break;
        case StartRefusal::None:
            break;
        }
        return;
    }
    // Each ticked profile's own size must hold something.
    for (const Profile& p : *profiles) {
        // A profile with resizing off or without its own size passes. For example, resizing on
        // with a size of 0×0 is refused, while 0×300 passes.
        const TargetSize size = p.size.value_or(TargetSize{});
        const bool zero = p.resize && p.size && size.width == 0 && size.height == 0;
        if (zero) {
            w_.context().seams.dialogs->error(&w_,
                                              QStringLiteral("输出方案“%1”: %2").arg(p.name, kBothSizesZero));
            return;
        }
    }
    // A No, or the logging dialogs' default answer, leaves the window as it is.
    if (shouldOfferMinimise(list.count(), w_.chkFtp->isChecked()) &&
        w_.context().seams.dialogs->question(&w_, kMinimiseQuestion))
        w_.showMinimized();
    startRun(*profiles);
}

std::optional<QList<Profile>> RunController::runProfiles() {
    QList<Profile> profiles;
    // Profiles are loaded in list order. The first one that fails to read, or that names missing
    // files, stops everything before the run starts.
    for (const QString& name : runProfileList(w_.context().settings.text(Setting::sRunProfiles))) {
        const ProfileRead read = loadProfile(w_.profilesFolder(), name, programFolder());
        QString problem = read.error;
        if (problem.isEmpty()) {
            // Missing files are checked only when the profile read without error; their names are
            // joined one per line into the message.
            if (const QStringList missing = missingProfileFiles(read.profile); !missing.isEmpty())
                problem = missing.join(QLatin1Char('\n'));
        }
        if (!problem.isEmpty()) {
            w_.context().seams.dialogs->error(
                &w_, QStringLiteral("输出方案“%1”不能使用,没有开始处理:\n%2\n("
                                    "在“设置”→“输出方案…”里可以取消这个方案的勾选。)")
                         .arg(name, problem));
            return std::nullopt;
        }
        profiles << read.profile;
    }
    return profiles;
}

void RunController::startRun(const QList<Profile>& profiles) {
    w_.cmdStop->setEnabled(true);
    w_.cmdDone->setEnabled(false);
    w_.PreviewOff = false;
    w_.chkView->setChecked(true);

    QStringList entries;
    const PictureListController& list = *w_.pictureList;
    // The paths are copied at the start, so the run works on this snapshot even if the list
    // changes. runFinished relies on this when it matches captions by path.
    for (int i = 0; i < list.count(); ++i)
        entries << list.path(i);
    // Encoder text that is not recognised falls back to JPG before runFormat applies the output
    // settings.
    const OutputFormat format = runFormat(
        w_.outputSettings, outputFormatFromText(w_.cmbEncode->currentText()).value_or(OutputFormat::Jpg));

    // Read at the start of each picture: a setting changed during the run applies to the
    // pictures that follow.
    auto options = [this, format](int) {
        const AppState& st = w_.state();
        PictureOptions o;
        o.render = w_.renderSettings();
        o.OutputDir = st.OutputDir;
        o.renameOn = w_.chkRM->isChecked();
        o.NamePrefix = st.NamePrefix;
        o.quality = st.iJPGQ;
        applyOutputSettings(w_.outputSettings, format, o);
        o.uploadOn = w_.chkFtp->isChecked();
        o.target = {st.FtpName, st.FtpUser, st.FtpPSW, st.WebRootDir, st.UploadFolder, st.HttpBase};
        return o;
    };
    Clock* clock = w_.context().seams.clock;
    // With no ticked profiles, one callback builds each picture's options. With profiles, the run
    // gets a fixed list of options, one per profile, and their count.
    if (profiles.isEmpty()) {
        run_ = std::make_unique<BatchRun>(entries, format, options,
                                          ftpUploadHook([clock] { return clock->now(); }), jobs);
    } else {
        // Each ticked profile into a folder of its name in the output folder.
        const AppState& st = w_.state();
        QList<PictureOptions> each;
        for (const Profile& p : profiles) {
            PictureOptions o = profilePictureOptions(p);
            // For example, an output folder /out and a profile "web" write to /out/web, which is
            // created before the run starts.
            o.OutputDir = st.OutputDir + QLatin1Char('/') + p.name;
            QDir().mkpath(o.OutputDir);
            o.uploadOn = w_.chkFtp->isChecked();
            o.target = {st.FtpName, st.FtpUser, st.FtpPSW, st.WebRootDir, st.UploadFolder, st.HttpBase};
            each << o;
        }
        // The run's format comes from the first profile. Each profile's options are picked by the
        // profile index the run passes in.
        run_ = std::make_unique<BatchRun>(
            entries, profileFormat(profiles.constFirst()),
            [each](int, int profile) { return each.at(profile); }, int(each.size()),
            ftpUploadHook([clock] { return clock->now(); }), jobs);
    }
    run_->setRelativeFolders(list.relativeFolders());
    connect(run_.get(), &BatchRun::progress, this,
            [this](int done, int count) { w_.cmdDone->setText(progressCaption(done, count)); });
    connect(run_.get(), &BatchRun::statusText, this, [this](const QString& text) { w_.ShowStatus(text); });
    // The connection is queued, so runFinished runs from the event loop after the emitting code
    // has returned; runFinished releases the run and schedules its deletion.
    connect(run_.get(), &BatchRun::finished, this, &RunController::runFinished, Qt::QueuedConnection);
    // On a failed start, the error text is taken before reset destroys the run, and the buttons
    // return to their idle state.
    if (!run_->start()) {
        const QString why = run_->startError();
        run_.reset();
        w_.cmdStop->setEnabled(false);
        w_.cmdDone->setEnabled(true);
        w_.context().seams.dialogs->error(&w_, why);
    }
}

void RunController::cmdStop_Click() {
    // One click is enough: the run ends after the picture in progress.
    w_.cmdStop->setEnabled(false);
    // run_ is null when no run was started or the last one has already finished.
    if (run_)
        run_->requestStop();
}

void RunController::runFinished() {
    // Guards against a finished delivery arriving after run_ was released.
    if (!run_)
        return;
    PictureListController& list = *w_.pictureList;
    // A caption is used only if the list still holds the same path at that index. For example, if
    // an earlier picture was removed during the run, the indexes shift and the caption is left
    // empty.
    const QList<UploadedPicture> uploads = run_->uploadedPictures([&list, this](int index) {
        // The caption of the picture the address came from, if it is still listed.
        const QString source = run_->entries().value(index);
        return index < list.count() && list.path(index) == source ? list.caption(index) : QString();
    });
    // What the run produced joins what the window has recorded since the last run ended.
    AppState& s = w_.state();
    const RunLog log = run_->takeLog();
    for (const QString& line : log.errorLines)
        recordError(s, line);
    s.UploadedUrls += log.uploadedUrls;
    s.UploadedCount += int(log.uploadedUrls.size());

    CompletionOptions options;
    options.outputDir = s.OutputDir;
    options.uploadOn = w_.chkFtp->isChecked();
    // AppState keeps these options as integer flags; any non-zero value counts as on.
    options.openOutputFolder = s.bAutoODir != 0;
    options.openPage = s.bAutoURL != 0;
    options.pageShowsUrls = s.bShowURL != 0;
    options.pageShowsPictures = s.bShowURLPic != 0;
    options.saveErrorLog = s.bSaveErr != 0;
    options.hadErrors = s.HadErrors;
    options.errorLogText = s.ErrorLogText;
    options.uploads = uploads;
    options.renamed = log.renamed;
    // runLog points at the local log, which lives until CompleteRun returns.
    options.runLog = &log;
    CompletionSeams seams;
    seams.launcher = w_.context().seams.launcher;
    seams.dialogs = w_.context().seams.dialogs;
    seams.parent = &w_;
    // This lets CompleteRun bring back a window that was minimised at the start before it shows
    // its results.
    seams.restoreWindow = [this] {
        if (w_.isMinimized())
            w_.showNormal();
    };
    const CompletionResult done = CompleteRun(options, seams);
    // The accumulated errors and addresses are cleared only after CompleteRun has used them, so
    // the next run starts empty.
    s.ErrorLogText.clear();
    s.HadErrors = false;
    s.UploadedUrls.clear();
    s.UploadedCount = 0;
    w_.ShowStatus(done.message);
    w_.cmdDone->setText(kStartCaption);
    w_.cmdDone->setEnabled(true);
    w_.cmdStop->setEnabled(false);
    // release() hands ownership to deleteLater, so the event loop destroys the run rather than
    // this slot. From here run_ is null and isRunning is false.
    run_.release()->deleteLater();
}

void RunController::cmdODir_Click() {
    AppState& s = w_.state();
    // The chooser reports the picked folder through BrowseDir; an empty BrowseDir leaves the
    // output folder unchanged.
    w_.pictureList->runChooser(ChooserUse::OutputFolder);
    if (s.BrowseDir.isEmpty())
        return;
    s.OutputDir = s.BrowseDir;
    w_.lOut->setText(outputFolderLabel(s.OutputDir));
}

void RunController::mSetFtp_Click() {
    MainContext& c = w_.context();
    // The settings window reaches state and storage only through these callbacks. The password is
    // looked up and stored through the secret store under the FtpPSW key.
    FtpSettingsContext fc{
        w_.state(),
        *c.seams.dialogs,
        [&c](Setting key) { return c.settings.text(key); },
        [&c](Setting key, const QString& value) { return c.settings.setText(key, value); },
        [&c](QObject* receiver, std::function<void(std::optional<QString>)> arrived) {
            c.secrets.lookupAsync(settingKey(Setting::FtpPSW), receiver, std::move(arrived));
        },
        [this, &c](const QString& password, std::function<void(SecretOutcome)> finished) {
            c.secrets.storeAsync(settingKey(Setting::FtpPSW), password, this, std::move(finished));
        },
        [this, &c] { useHostedSpace(w_.state(), c.hosted); },
        [this](const QString& text) { w_.ShowStatus(text); },
        [&c] {
            OpenWebLink(*c.seams.launcher, WebLink::NetworkHelp,
                        c.settings.text(Setting::MakerBase, defaultMakerBase(c.hosted.HostedWebHost)));
        },
        w_.chkFtp};
    frmFtp dialog(fc, &w_);
    // The dialog lives on this stack frame, so whatever showModal does must finish before this
    // method returns.
    showModal(dialog);
}

void RunController::mHNewVer_Click() {
    const HostedSpace& h = w_.context().hosted;
    VersionCheckContext vc;
    vc.window = &w_;
    vc.dialogs = w_.context().seams.dialogs;
    vc.programFolder = programFolder();
    // Major and minor are joined without a separator; for example, 3 and 12 give "312".
    vc.versionText = QString::number(kVersionMajor) + QString::number(kVersionMinor);
    const FtpLogin hosted{QStringLiteral("ftp://") + h.HostedFtpHost, h.HostedFtpUser, h.HostedFtpPassword};
    vc.download = [hosted](const QString& remote, const QString& local) {
        const FtpResult r = DownloadFile(hosted, remote, local);
        // The connection state and a failure-free flag are passed on separately.
        return DownloadOutcome{r.connected, r.failure == FtpFailure::None};
    };
    runVersionCheck(vc);
}

} // namespace mevo
