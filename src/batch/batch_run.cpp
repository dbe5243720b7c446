#include "batch/batch_run.h"

#include "batch/output_files.h"
#include "batch/render_memory.h"
#include "engine/encoders.h"
#include "engine/load_error.h"
#include "engine/pipeline.h"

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

} // namespace

struct BatchRun::Work {
    int index = 0;
    QString source;
    PictureOptions options;
    QString outputName;
    QString outputPath;

    qint64 estimate = 0;  // estimateRenderBytes
    bool skipped = false; // the run was stopped before this picture began
    bool ok = false;      // rendered (and, for JPEG, encoded)
    bool encodeFailed = false;
    QByteArray encoded; // the JPEG file's bytes
    QImage picture;     // the picture for a BMP file
    QStringList errorLines;
    QString statusText;

    qint64 heldBytes() const { return encoded.size() + picture.sizeInBytes(); }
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

void BatchRun::start() {
    if (started_)
        return;
    started_ = running_ = true;
    if (entries_.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { finishWhenIdle(); }, Qt::QueuedConnection);
        return;
    }
    startMore();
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

void BatchRun::startMore() {
    // Pictures are started in list order: this is where their settings are taken.
    while (!stopped_ && nextStart_ < count() && nextStart_ - done_ < ahead_ && heldBytes_ < kMostHeldBytes) {
        auto work = std::make_shared<Work>();
        work->index = nextStart_++;
        work->source = entries_[work->index];
        work->options = options_(work->index);
        work->outputName =
            OutputName(work->index, work->source, work->options.renameOn, work->options.NamePrefix, format_);
        work->outputPath = OutputPath(work->options.OutputDir, work->outputName);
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
}

void BatchRun::renderOne(Work& work, OutputFormat format) {
    try {
        RenderResult result = renderPicture(work.source, work.options.render);
        work.errorLines = std::move(result.errorLines);
        work.statusText = std::move(result.statusText);
        if (!result.ok)
            return;
        work.ok = true;
        if (format == OutputFormat::Jpg) {
            work.encoded = encodeJpeg(result.image, work.options.quality);
            work.encodeFailed = work.encoded.isEmpty();
        } else {
            work.picture = std::move(result.image);
        }
    } catch (const std::bad_alloc&) {
        work.ok = false;
        work.encoded.clear();
        work.picture = QImage();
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
    saving_ = true;
    auto saved = std::make_shared<Saved>();
    if (!work->ok) {
        // A picture that could not be made is not saved: nothing to do off this thread.
        savedOne(std::move(work), std::move(saved));
        return;
    }
    savePool_.start([this, work, saved, format = format_] {
        saveOne(*work, *saved, format, upload_, cancelled_);
        QMetaObject::invokeMethod(
            this, [this, work, saved] { savedOne(work, saved); }, Qt::QueuedConnection);
    });
}

void BatchRun::saveOne(const Work& work, Saved& saved, OutputFormat format, const UploadHook& upload,
                       std::shared_ptr<std::atomic<bool>> cancelled) {
    QString why;
    bool written = false;
    if (format == OutputFormat::Jpg) {
        if (!work.encodeFailed) {
            why = writeWholeFile(work.outputPath, work.encoded);
            written = why.isEmpty();
        }
    } else {
        written = SaveAsBmp24(work.picture, work.outputPath);
        if (!written)
            why = whyNotWritable(work.outputPath);
    }
    if (!written) {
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
        saved.upload.errorLines << work.source + kUploadUnavailable;
}

void BatchRun::savedOne(std::shared_ptr<Work> work, std::shared_ptr<Saved> saved) {
    heldBytes_ -= work->heldBytes();
    PictureReport report;
    report.index = work->index;
    report.source = work->source;
    report.outputPath = work->outputPath;
    report.written = saved->written;
    report.statusText = work->statusText;
    report.errorLines = work->errorLines;
    if (!saved->saveErrorLine.isEmpty())
        report.errorLines << saved->saveErrorLine;
    report.errorLines += saved->upload.errorLines;
    log_.errorLines += report.errorLines;
    if (!saved->upload.url.isEmpty()) {
        report.uploadedUrl = saved->upload.url;
        log_.uploadedUrls.append(saved->upload.url);
        log_.uploadSources.append(work->index);
    }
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
    emit finished();
}

} // namespace mevo
