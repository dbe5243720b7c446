#include "batch/batch_run.h"

#include "batch/output_files.h"
#include "batch/render_memory.h"
#include "core/printable.h"
#include "engine/load_error.h"
#include "engine/output_encoder.h"
#include "engine/pipeline.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <new>

namespace mevo {

namespace {

// Finished pictures waiting for their turn to be saved are held up to this many bytes;
// beyond it no further picture is started until the saving catches up.
constexpr qint64 kMostHeldBytes = qint64(128) << 20;
// How many pictures per worker may be started ahead of the one being saved: enough to
// keep every worker busy behind one slow picture, few enough to hold little memory.
constexpr int kAheadPerWorker = 4;
// Pictures render side by side only while their estimated peaks (estimateRenderBytes)
// stay within this; a picture beyond it renders alone. Two large progressive JPEGs at once
// would otherwise need twice the memory of one, and the peak of a run would depend on
// which pictures happen to meet.
constexpr qint64 kRenderBudget = qint64(160) << 20;

const QString kUploadUnavailable = QStringLiteral("在传输文件时发生错误:上传功能不可用。\r\n");
const QString kWouldReplaceSource = QStringLiteral("输出文件就是要处理的原图,原图没有被覆盖");
const QString kFolderInUse = QStringLiteral("输出目录正被另一个处理任务使用");

// Whether two pictures' settings give the same file bytes.
bool rendersAlike(const PictureOptions& a, const PictureOptions& b) {
    return a.render == b.render && a.quality == b.quality && a.maxKb == b.maxKb &&
           a.minQuality == b.minQuality && a.metadata == b.metadata && a.format == b.format;
}

} // namespace

const QString BatchRun::kLockFileName = QStringLiteral(".mevobatch.lock");

struct BatchRun::Work {
    int index = 0;
    QString source;
    PictureOptions options;
    QString outputName;
    QString outputPath;
    bool renamed = false;
    QString placeError; // why the picture may not be saved where it would go

    qint64 estimate = 0;  // estimateRenderBytes
    bool skipped = false; // the run was stopped before this picture began
    bool ok = false;      // rendered and encoded
    QByteArray encoded;   // the output file's bytes
    QStringList errorLines;
    QString statusText;

    qint64 heldBytes() const { return encoded.size(); }
};

struct BatchRun::Saved {
    bool written = false;
    QString saveErrorLine;
    UploadOutcome upload;
};

BatchRun::BatchRun(QStringList entries, OutputFormat format, OptionsProvider options, UploadHook upload,
                   int jobs, QObject* parent)
    : QObject(parent), entries_(std::move(entries)), format_(format), options_(std::move(options)),
      upload_(std::move(upload)), jobs_(jobs > 0 ? jobs : defaultJobs()),
      cancelled_(std::make_shared<std::atomic<bool>>(false)) {
    ahead_ = jobs_ * kAheadPerWorker;
    renderPool_.setMaxThreadCount(jobs_);
    savePool_.setMaxThreadCount(1);
}

BatchRun::~BatchRun() {
    cancelled_->store(true);
    renderPool_.waitForDone();
    savePool_.waitForDone();
}

int BatchRun::defaultJobs() {
    return std::max(1, QThread::idealThreadCount());
}

bool BatchRun::start() {
    if (started_)
        return false;
    started_ = true;
    if (!entries_.isEmpty() && !lockFolder(options_(0).OutputDir)) {
        startError_ = kFolderInUse + QStringLiteral(": ") + printableName(options_(0).OutputDir);
        return false;
    }
    running_ = true;
    // The sources, under both the path they were listed by and the file they lead to: an
    // output that would land on either is refused.
    for (const QString& entry : entries_) {
        const QFileInfo info(entry);
        sourceKeys_.insert(outputKey(info.path(), info.fileName()));
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            sourceKeys_.insert(target);
    }
    if (entries_.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { finishWhenIdle(); }, Qt::QueuedConnection);
        return true;
    }
    startMore();
    return true;
}

void BatchRun::requestStop() {
    if (running_ && !stopped_)
        stopRequested_ = true;
}

QList<UploadedPicture> BatchRun::uploadedPictures(const std::function<QString(int)>& captionOf) const {
    QList<UploadedPicture> pictures;
    for (qsizetype k = 0; k < log_.uploadedUrls.size(); ++k)
        pictures.append({log_.uploadedUrls[k], captionOf ? captionOf(log_.uploadSources[k]) : QString()});
    return pictures;
}

QString BatchRun::canonicalFolder(const QString& folder) {
    const auto known = canonicalFolders_.constFind(folder);
    if (known != canonicalFolders_.constEnd())
        return *known;
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    canonicalFolders_.insert(folder, canonical);
    return canonical;
}

// The folder with its links resolved and the name as it is: a link standing at the name is
// itself what gets replaced.
QString BatchRun::outputKey(const QString& folder, const QString& name) {
    return canonicalFolder(folder) + QLatin1Char('/') + name;
}

bool BatchRun::lockFolder(const QString& folder) {
    const QString key = canonicalFolder(folder);
    if (locks_.count(key))
        return true;
    if (!QFileInfo(key).isDir())
        return true; // nothing can be saved there anyway; each picture says why
    auto lock = std::make_unique<QLockFile>(key + QLatin1Char('/') + kLockFileName);
    lock->setStaleLockTime(0); // only a run that died leaves a stale lock, never a long run
    if (!lock->tryLock(0)) {
        // A folder that cannot take a lock file (read-only) is left to the save's own error.
        if (lock->error() != QLockFile::LockFailedError)
            return true;
        return false;
    }
    locks_.emplace(key, std::move(lock));
    return true;
}

void BatchRun::startMore() {
    // Pictures are started in list order.
    while (!stopped_ && nextStart_ < count() && nextStart_ - done_ < ahead_ && heldBytes_ < kMostHeldBytes) {
        auto work = std::make_shared<Work>();
        work->index = nextStart_++;
        work->source = entries_[work->index];
        work->options = options_(work->index);
        work->estimate = estimateRenderBytes(work->source, work->options.render);
        waiting_.push_back(std::move(work));
    }
    // A free worker takes the first waiting picture that fits the memory budget; one that
    // does not waits for the running ones without holding up the pictures behind it.
    for (auto it = waiting_.begin(); it != waiting_.end() && inFlight_ < jobs_;) {
        if (inFlight_ > 0 && runningEstimate_ + (*it)->estimate > kRenderBudget) {
            ++it;
            continue;
        }
        std::shared_ptr<Work> work = std::move(*it);
        it = waiting_.erase(it);
        dispatch(std::move(work));
    }
}

void BatchRun::dispatch(std::shared_ptr<Work> work) {
    ++inFlight_;
    runningEstimate_ += work->estimate;
    renderPool_.start([this, work, cancelled = cancelled_, format = format_] {
        if (cancelled->load())
            work->skipped = true;
        else
            renderOne(*work, format);
        QMetaObject::invokeMethod(
            this, [this, work] { rendered(work); }, Qt::QueuedConnection);
    });
}

void BatchRun::renderOne(Work& work, OutputFormat format) {
    try {
        RenderResult result = renderPicture(work.source, work.options.render);
        work.errorLines = std::move(result.errorLines);
        work.statusText = std::move(result.statusText);
        if (!result.ok)
            return;
        EncodeOptions encode;
        encode.format = format;
        encode.quality = work.options.quality;
        encode.maxKb = work.options.maxKb;
        encode.minQuality = work.options.minQuality;
        encode.metadata = work.options.metadata;
        encode.sourcePath = work.source;
        encode.tagSrgb = result.convertedToSrgb;
        EncodedPicture encoded = encodePicture(result.image, encode);
        work.encoded = std::move(encoded.bytes);
        work.errorLines += encoded.notes;
        // An encoder that gives nothing leaves a picture that cannot be saved.
        work.ok = true;
    } catch (const std::bad_alloc&) {
        work.ok = false;
        work.encoded.clear();
        work.errorLines = QStringList{loadErrorLogLine(work.source, LoadError::OutOfMemory)};
        work.statusText = loadErrorStatusText(LoadError::OutOfMemory);
    }
}

void BatchRun::rendered(std::shared_ptr<Work> work) {
    --inFlight_;
    runningEstimate_ -= work->estimate;
    if (stopped_ || work->skipped) {
        finishWhenIdle();
        return;
    }
    heldBytes_ += work->heldBytes();
    ready_.emplace(work->index, std::move(work));
    saveNext();
    startMore();
}

void BatchRun::saveNext() {
    if (saving_ || stopped_)
        return;
    const auto it = ready_.find(done_);
    if (it == ready_.end())
        return;
    std::shared_ptr<Work> work = std::move(it->second);
    ready_.erase(it);
    heldBytes_ -= work->heldBytes();

    // The picture's turn: the settings in force now are the ones it is saved with.
    PictureOptions now = options_(work->index);
    if (!rendersAlike(now, work->options)) {
        work->options = std::move(now);
        work->ok = false;
        work->encoded.clear();
        work->errorLines.clear();
        work->statusText.clear();
        work->estimate = estimateRenderBytes(work->source, work->options.render);
        // First in line: the run waits for nothing else.
        waiting_.push_front(std::move(work));
        startMore();
        return;
    }
    work->options = std::move(now);
    heldBytes_ += work->heldBytes();

    saving_ = true;
    auto saved = std::make_shared<Saved>();
    if (!work->ok || !placeOutput(*work)) {
        // A picture that could not be made, or may not be saved where it would go, is not
        // saved: nothing to do off this thread.
        if (!work->placeError.isEmpty())
            saved->saveErrorLine = saveErrorLine(work->source, work->placeError);
        savedOne(std::move(work), std::move(saved));
        return;
    }
    savePool_.start([this, work, saved] {
        saveOne(*work, *saved, upload_, cancelled_);
        QMetaObject::invokeMethod(
            this, [this, work, saved] { savedOne(work, saved); }, Qt::QueuedConnection);
    });
}

bool BatchRun::placeOutput(Work& work) {
    const PictureOptions& o = work.options;
    QString name = OutputName(work.index, work.source, o.renameOn, o.NamePrefix, format_);
    QString key = outputKey(o.OutputDir, name);
    if (sourceKeys_.contains(key)) {
        work.placeError =
            printableName(OutputPath(o.OutputDir, name)) + QStringLiteral(": ") + kWouldReplaceSource;
        return false;
    }
    if (usedKeys_.contains(key)) {
        // An earlier picture of this run has the name: "name_2.jpg", "name_3.jpg" …
        const QString ext = outputExtension(format_);
        const QString stem = name.left(name.size() - ext.size());
        for (int n = 2;; ++n) {
            name = stem + QLatin1Char('_') + QString::number(n) + ext;
            key = outputKey(o.OutputDir, name);
            if (!usedKeys_.contains(key) && !sourceKeys_.contains(key))
                break;
        }
        work.renamed = true;
    }
    if (!lockFolder(o.OutputDir)) {
        work.placeError = printableName(o.OutputDir) + QStringLiteral(": ") + kFolderInUse;
        return false;
    }
    usedKeys_.insert(key);
    work.outputName = name;
    work.outputPath = OutputPath(o.OutputDir, name);
    return true;
}

void BatchRun::saveOne(const Work& work, Saved& saved, const UploadHook& upload,
                       std::shared_ptr<std::atomic<bool>> cancelled) {
    const QString why = work.encoded.isEmpty() ? QString() : writeWholeFile(work.outputPath, work.encoded);
    if (work.encoded.isEmpty() || !why.isEmpty()) {
        saved.saveErrorLine = saveErrorLine(work.source, why);
        return;
    }
    saved.written = true;
    if (!work.options.uploadOn)
        return;
    if (upload)
        saved.upload = upload(UploadRequest{work.outputPath, work.outputName, work.options.target,
                                            [cancelled] { return cancelled->load(); }});
    else
        saved.upload.errorLines << printableName(work.source) + kUploadUnavailable;
}

void BatchRun::savedOne(std::shared_ptr<Work> work, std::shared_ptr<Saved> saved) {
    heldBytes_ -= work->heldBytes();
    PictureReport report;
    report.index = work->index;
    report.source = work->source;
    report.outputPath = work->outputPath;
    report.written = saved->written;
    report.renamed = saved->written && work->renamed;
    report.statusText = work->statusText;
    report.errorLines = work->errorLines;
    if (!saved->saveErrorLine.isEmpty())
        report.errorLines << saved->saveErrorLine;
    report.errorLines += saved->upload.errorLines;
    report.uploadFailure = saved->upload.reason;
    log_.errorLines += report.errorLines;
    if (!saved->upload.url.isEmpty()) {
        report.uploadedUrl = saved->upload.url;
        log_.uploadedUrls.append(saved->upload.url);
        log_.uploadSources.append(work->index);
    }
    if (report.renamed)
        ++log_.renamed;
    log_.reports.append(report);
    if (saved->written)
        ++written_;
    ++done_;
    work.reset();

    // A stop asked for before this picture was reported ends the run here; one asked for
    // while it is being reported belongs to the next picture, which the user saw start.
    const bool stopNow = stopRequested_;
    if (!report.statusText.isEmpty())
        emit statusText(report.statusText);
    emit pictureDone(report);
    emit progress(done_, count());
    saving_ = false;

    if (stopNow) {
        stopRequested_ = false;
        stopped_ = true;
        cancelled_->store(true);
        ready_.clear();
        waiting_.clear();
        heldBytes_ = 0;
        finishWhenIdle();
        return;
    }
    if (done_ == count()) {
        finishWhenIdle();
        return;
    }
    startMore();
    saveNext();
}

void BatchRun::finishWhenIdle() {
    if (finishedSent_ || inFlight_ > 0 || saving_)
        return;
    if (!stopped_ && done_ < count())
        return;
    finishedSent_ = true;
    running_ = false;
    locks_.clear();
    emit finished();
}

} // namespace mevo
