#pragma once

#include "batch/output_name.h"
#include "batch/output_rules.h"
#include "batch/picurl_page.h"
#include "batch/upload.h"
#include "engine/render_settings.h"

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace mevo {

// Everything one picture of a run reads from the window and AppState.
struct PictureOptions {
    RenderSettings render;
    QString OutputDir;
    bool renameOn = true; // chkRM
    QString NamePrefix;   // txtFileName
    int quality = 100;    // iJPGQ
    int maxKb = 0;        // at most this many KB per JPEG or WebP file; 0 = no cap
    int minQuality = 60;  // the cap's lowest quality
    MetadataMode metadata = MetadataMode::Strip;
    bool uploadOn = false; // chkFtp
    UploadTarget target;
    // A profile's own format; nothing: the run's.
    std::optional<OutputFormat> format;
    // Names from a template (name_template.h) instead of the renaming rule; empty: the rule.
    QString nameTemplate;
    // The profile the options come from: its name ({profile}, the report) and its rules.
    QString profileName;
    OutputRules rules;
};

// What became of one picture (for one profile), in list order.
struct PictureReport {
    int index = 0;
    int profile = 0;     // the profile's position in the run; 0 in a run of one
    QString profileName; // PictureOptions::profileName
    QString source;
    QString outputPath;
    // The output as written: its size in pixels, its file's length and format, and the rules
    // of its profile it was checked against.
    QSize size;
    qint64 bytes = 0;
    OutputFormat format = OutputFormat::Jpg;
    QList<RuleCheck> checks;
    bool written = false;
    bool renamed = false;   // saved under a name with "_2", "_3" … because an earlier picture had it
    QStringList errorLines; // this picture's lines, as they were added to the run log
    QString statusText;     // what the engine had to say on the status line, if anything
    QString uploadedUrl;    // the address recorded for it, if any
    QString uploadFailure;  // why its upload failed, in words; empty when it did not

    bool brokeRule() const {
        for (const RuleCheck& c : checks)
            if (!c.met)
                return true;
        return false;
    }
};

// What a run produced, kept by the run and handed over when it ends.
struct RunLog {
    // Every picture's error lines in list order, each ending in CR LF.
    QStringList errorLines;
    // The addresses recorded for uploaded pictures, in upload order, and the list position
    // each one came from.
    QStringList uploadedUrls;
    QList<int> uploadSources;
    // One report per picture that was done, in list order.
    QList<PictureReport> reports;
    // How many pictures were saved under a changed name (see PictureReport::renamed).
    int renamed = 0;
    // How many outputs break a rule of their profile.
    int ruleBreaks = 0;

    bool hadErrors() const { return !errorLines.isEmpty(); }
};

// One batch run over a fixed list of pictures, driven the same way by the main window and by
// mevobatch-cli.
//
// Pictures are rendered and encoded on worker threads, a few ahead of the one being saved.
// Saving and uploading happen on one saving thread, strictly in list order, and everything
// that reaches the run log (error lines, addresses) or the caller (signals) happens on the
// thread that owns the run, again in list order: the files, the error lines and the
// addresses are those of a run that did one picture after the other.
//
// The options provider is called on the owning thread: when a picture is started ahead, and
// again when its turn to be saved comes. A picture whose rendering settings changed in
// between is rendered again before it is saved, so a setting changed during the run applies
// to every picture after the one in progress, as in a run that did one picture at a time.
// Names, folders and the upload target are taken at the turn. The entries and the format are
// fixed when the run is made.
//
// Outputs never overwrite the run's own sources (the picture gets an error line instead),
// and two pictures of the run that would get one name get distinct names: the later ones
// "_2", "_3" … before the extension. A file that was in the output folder before the run is
// replaced. While it runs, the run holds a lock file in each output folder it writes to, so
// that a second run (another mevobatch-cli, or the window) cannot write into it at once.
//
// A stop ends the run after the picture the user saw in progress: the run checks for a
// stop after each saved picture, before going on with the next one.
class BatchRun : public QObject {
    Q_OBJECT
public:
    using OptionsProvider = std::function<PictureOptions(int index)>;
    // Several profiles: every picture is made once per profile, in list order and within a
    // picture in profile order, from one decoding where the profiles' sizes allow it.
    using ProfileOptionsProvider = std::function<PictureOptions(int index, int profile)>;

    // jobs <= 0: one worker per core.
    BatchRun(QStringList entries, OutputFormat format, OptionsProvider options, UploadHook upload = {},
             int jobs = 0, QObject* parent = nullptr);
    BatchRun(QStringList entries, OutputFormat format, ProfileOptionsProvider options, int profiles,
             UploadHook upload = {}, int jobs = 0, QObject* parent = nullptr);
    // Each entry's folder below the folder it was added from (for "鞋/红色/01.jpg" added with
    // the folder above "鞋": "鞋/红色"); its outputs go into the same folder below the output
    // folder, made as needed. Set before start(); empty strings (or none) for none.
    void setRelativeFolders(QStringList folders);

    // Waits for the worker and saving threads; what they finish is dropped.
    ~BatchRun() override;

    // Starts the run; it goes on in the owning thread's event loop. A run starts once:
    // later calls do nothing. Returns false, and starts nothing, when the output folder is
    // in use by another run (startError() says so).
    bool start();
    QString startError() const { return startError_; }
    // The stop button: the picture in progress is finished and saved, then the run ends.
    void requestStop();

    bool isRunning() const { return running_; }
    bool wasStopped() const { return stopped_; }
    int count() const { return int(entries_.size()); }
    int done() const { return done_; }
    // Outputs written, of count() x profiles().
    int writtenCount() const { return written_; }
    const QStringList& entries() const { return entries_; }
    int jobs() const { return jobs_; }
    int profiles() const { return profiles_; }
    // How many times a picture file was decoded (several profiles share one decoding where
    // their sizes allow it).
    int decodeCount() const { return decodes_->load(); }

    // What the run has produced so far; complete once finished() was sent.
    const RunLog& log() const { return log_; }
    // Hands the log over, leaving the run's own empty.
    RunLog takeLog() { return std::exchange(log_, RunLog{}); }
    // The run's uploads for PicURL.htm, each address with the caption of its own picture.
    QList<UploadedPicture> uploadedPictures(const std::function<QString(int index)>& captionOf) const;

    static int defaultJobs();

    // The name of the lock file a run keeps in its output folder.
    static const QString kLockFileName;

signals:
    void pictureDone(const mevo::PictureReport& report);
    // After each picture: done of count, for progressCaption().
    void progress(int done, int count);
    void statusText(const QString& text);
    // The run is over (all pictures done, or stopped). Delete the run with deleteLater().
    void finished();

private:
    struct Work;

    void startMore();
    void dispatch(std::shared_ptr<Work> work);
    void rendered(std::shared_ptr<Work> work);
    void saveNext();
    void savedOne(std::shared_ptr<Work> work);
    void finishWhenIdle();

    QString outputKey(const QString& folder, const QString& name);
    QString canonicalFolder(const QString& folder);
    // Takes the folder's lock for the rest of the run; false when another run holds it.
    bool lockFolder(const QString& folder);

    struct Output;
    void takeOptions(Work& work);
    bool placeOutput(const Work& work, Output& output);
    static void renderOne(Work& work, OutputFormat format, std::atomic<int>& decodes);
    static void saveOne(Work& work, const UploadHook& upload, std::shared_ptr<std::atomic<bool>> cancelled);

    const QStringList entries_;
    QStringList relative_;
    const OutputFormat format_;
    ProfileOptionsProvider options_;
    int profiles_ = 1;
    std::shared_ptr<std::atomic<int>> decodes_ = std::make_shared<std::atomic<int>>(0);
    UploadHook upload_;
    int jobs_ = 1;
    int ahead_ = 1; // most pictures started and not yet saved

    QThreadPool renderPool_;
    QThreadPool savePool_;
    std::shared_ptr<std::atomic<bool>> cancelled_;

    bool started_ = false;
    bool running_ = false;
    bool stopRequested_ = false;
    bool stopped_ = false;
    bool saving_ = false;
    bool finishedSent_ = false;
    int nextStart_ = 0;
    int inFlight_ = 0; // rendering, result not yet back
    qint64 runningEstimate_ = 0;
    std::deque<std::shared_ptr<Work>> waiting_; // started (settings taken), not yet rendering
    int done_ = 0;
    int written_ = 0;
    qint64 heldBytes_ = 0;
    std::map<int, std::shared_ptr<Work>> ready_;
    RunLog log_;
    QString startError_;

    // Where outputs may not go and where they went: "canonical folder/name" keys.
    QSet<QString> sourceKeys_;
    QSet<QString> usedKeys_;
    QHash<QString, QString> canonicalFolders_;
    std::map<QString, std::unique_ptr<QLockFile>> locks_;
};

} // namespace mevo
