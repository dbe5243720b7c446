#include "batch/batch_run.h"

#include "batch/name_template.h"
#include "batch/output_files.h"
#include "batch/render_memory.h"
#include "core/atomic_file.h"
#include "core/memory_arenas.h"
#include "core/printable.h"
#include "engine/load_error.h"
#include "engine/loadfit.h"
#include "engine/output_encoder.h"
#include "engine/picture_probe.h"
#include "engine/pipeline.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <new>
#include <numeric>
#include <vector>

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

// One output of a picture: the picture made with one profile's options.
struct BatchRun::Output {
    PictureOptions options;
    QString outputName;
    QString outputPath;
    bool renamed = false;
    QString placeError; // why the output may not be saved where it would go

    bool ok = false;    // rendered and encoded
    QByteArray encoded; // the output file's bytes
    OutputFormat format = OutputFormat::Jpg;
    QSize size;
    QList<RuleCheck> checks;
    QStringList errorLines;
    QString statusText;

    // What saving it did.
    bool written = false;
    QString saveErrorLine;
    UploadOutcome upload;
};

struct BatchRun::Work {
    int index = 0;
    QString source;
    QString relative; // the source's folder below the folder it was added from
    std::vector<Output> outputs;

    qint64 estimate = 0;  // estimateRenderBytes
    bool skipped = false; // the run was stopped before this picture began

    qint64 heldBytes() const {
        qint64 bytes = 0;
        for (const Output& o : outputs)
            bytes += o.encoded.size();
        return bytes;
    }
    // Forgets what was made, before the picture is made again.
    void reset() {
        for (Output& o : outputs) {
            o.ok = false;
            o.encoded.clear();
            o.size = {};
            o.checks.clear();
            o.errorLines.clear();
            o.statusText.clear();
        }
    }
};

BatchRun::BatchRun(QStringList entries, OutputFormat format, OptionsProvider options, UploadHook upload,
                   int jobs, QObject* parent)
    : BatchRun(
          std::move(entries), format, [one = std::move(options)](int index, int) { return one(index); }, 1,
          std::move(upload), jobs, parent) {}

BatchRun::BatchRun(QStringList entries, OutputFormat format, ProfileOptionsProvider options, int profiles,
                   UploadHook upload, int jobs, QObject* parent)
    : QObject(parent), entries_(std::move(entries)), format_(format), options_(std::move(options)),
      profiles_(std::max(1, profiles)), upload_(std::move(upload)), jobs_(jobs > 0 ? jobs : defaultJobs()),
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

void BatchRun::setRelativeFolders(QStringList folders) {
    relative_ = std::move(folders);
}

bool BatchRun::start() {
    if (started_)
        return false;
    started_ = true;
    if (!entries_.isEmpty()) {
        for (int p = 0; p < profiles_; ++p) {
            const QString folder = options_(0, p).OutputDir;
            if (!lockFolder(folder)) {
                startError_ = kFolderInUse + QStringLiteral(": ") + printableName(folder);
                locks_.clear();
                return false;
            }
        }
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

void BatchRun::takeOptions(Work& work) {
    work.outputs.resize(size_t(profiles_));
    qint64 estimate = 0;
    for (int p = 0; p < profiles_; ++p) {
        Output& o = work.outputs[size_t(p)];
        o.options = options_(work.index, p);
        o.format = o.options.format.value_or(format_);
        // The profiles share the decoded picture, the largest part of the peak.
        estimate = std::max(estimate, estimateRenderBytes(work.source, o.options.render));
    }
    work.estimate = estimate;
}

void BatchRun::startMore() {
    // Pictures are started in list order.
    while (!stopped_ && nextStart_ < count() && nextStart_ - done_ < ahead_ && heldBytes_ < kMostHeldBytes) {
        auto work = std::make_shared<Work>();
        work->index = nextStart_++;
        work->source = entries_[work->index];
        work->relative = relative_.value(work->index);
        takeOptions(*work);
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
    renderPool_.start([this, work, cancelled = cancelled_, decodes = decodes_, format = format_] {
        if (cancelled->load())
            work->skipped = true;
        else
            renderOne(*work, format, *decodes);
        releaseFreedMemory();
        QMetaObject::invokeMethod(
            this, [this, work] { rendered(work); }, Qt::QueuedConnection);
    });
}

void BatchRun::renderOne(Work& work, OutputFormat, std::atomic<int>& decodes) {
    // Outputs whose settings decode the picture alike share one decoding: a JPEG at the
    // same reduction, any other picture always (it is decoded whole).
    const PictureProbe probe = work.outputs.size() > 1 ? probePicture(work.source) : PictureProbe{};
    auto decodeKey = [&](const RenderSettings& s) -> std::optional<int> {
        if (work.outputs.size() == 1 || !probe.ok || (s.resize && !s.size))
            return std::nullopt;
        const std::optional<QSize> target = fitSize(probe.size, s);
        if (!target)
            return std::nullopt;
        return probe.format == PictureFormat::Jpeg ? decodeScale(probe, *target) : 1;
    };
    // The outputs are rendered grouped by their decoding, and a decoding goes as soon as its
    // last output is rendered: one decoded picture is held at a time, as in a run of one.
    std::vector<std::optional<int>> keys;
    std::map<int, int> uses;
    for (const Output& o : work.outputs) {
        keys.push_back(decodeKey(o.options.render));
        if (keys.back())
            ++uses[*keys.back()];
    }
    std::vector<size_t> order(work.outputs.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) {
        return keys[a].value_or(std::numeric_limits<int>::max()) <
               keys[b].value_or(std::numeric_limits<int>::max());
    });
    std::map<int, DecodedPicture> shared;
    for (const size_t at : order) {
        Output& o = work.outputs[at];
        try {
            RenderResult result;
            const std::optional<int> key = keys[at];
            if (key) {
                auto found = shared.find(*key);
                if (found == shared.end()) {
                    ++decodes;
                    found = shared.emplace(*key, loadSource(work.source, o.options.render)).first;
                }
                result = renderPicture(work.source, found->second, o.options.render);
                if (--uses[*key] == 0)
                    shared.erase(found);
            } else {
                ++decodes;
                result = renderPicture(work.source, o.options.render);
            }
            o.errorLines = std::move(result.errorLines);
            o.statusText = std::move(result.statusText);
            if (!result.ok)
                continue;
            EncodeOptions encode;
            encode.format = o.format;
            encode.quality = o.options.quality;
            encode.maxKb = o.options.maxKb;
            encode.minQuality = o.options.minQuality;
            encode.metadata = o.options.metadata;
            encode.sourcePath = work.source;
            encode.tagSrgb = result.convertedToSrgb;
            EncodedPicture encoded = encodePicture(result.image, encode);
            o.encoded = std::move(encoded.bytes);
            o.errorLines += encoded.notes;
            o.size = result.image.size();
            if (o.options.rules.any() && !o.encoded.isEmpty())
                o.checks = checkOutput(o.options.rules, result.image, o.encoded.size(), o.format);
            // An encoder that gives nothing leaves a picture that cannot be saved.
            o.ok = true;
        } catch (const std::bad_alloc&) {
            o.ok = false;
            o.encoded.clear();
            o.errorLines = QStringList{loadErrorLogLine(work.source, LoadError::OutOfMemory)};
            o.statusText = loadErrorStatusText(LoadError::OutOfMemory);
        }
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
    bool again = false;
    for (int p = 0; p < profiles_; ++p) {
        Output& o = work->outputs[size_t(p)];
        PictureOptions now = options_(work->index, p);
        again = again || !rendersAlike(now, o.options);
        o.options = std::move(now);
        o.format = o.options.format.value_or(format_);
    }
    if (again) {
        work->reset();
        qint64 estimate = 0;
        for (const Output& o : work->outputs)
            estimate = std::max(estimate, estimateRenderBytes(work->source, o.options.render));
        work->estimate = estimate;
        // First in line: the run waits for nothing else.
        waiting_.push_front(std::move(work));
        startMore();
        return;
    }
    heldBytes_ += work->heldBytes();

    saving_ = true;
    bool anyToSave = false;
    for (Output& o : work->outputs) {
        if (o.ok && placeOutput(*work, o))
            anyToSave = true;
        else if (!o.placeError.isEmpty())
            o.saveErrorLine = saveErrorLine(work->source, o.placeError);
    }
    if (!anyToSave) {
        // Nothing that could be made may be saved: nothing to do off this thread.
        savedOne(std::move(work));
        return;
    }
    savePool_.start([this, work] {
        saveOne(*work, upload_, cancelled_);
        QMetaObject::invokeMethod(
            this, [this, work] { savedOne(work); }, Qt::QueuedConnection);
    });
}

bool BatchRun::placeOutput(const Work& work, Output& output) {
    const PictureOptions& o = output.options;
    QString folder = o.OutputDir;
    if (!work.relative.isEmpty()) {
        folder += QLatin1Char('/') + work.relative;
        if (!QDir().mkpath(folder)) {
            output.placeError = printableName(folder) + QStringLiteral(": ") + writeErrorText(ENOENT);
            return false;
        }
    }
    const QString ext = outputExtension(output.format);
    QString name;
    if (!o.nameTemplate.isEmpty()) {
        // Templates count the pictures from 1, as sellers do.
        name = expandNameTemplate(o.nameTemplate, NameFields{work.source, work.index + 1, output.size,
                                                             o.profileName, QDate::currentDate()}) +
               ext;
    } else {
        name = OutputName(work.index, work.source, o.renameOn, o.NamePrefix, output.format);
    }
    QString key = outputKey(folder, name);
    if (sourceKeys_.contains(key)) {
        output.placeError =
            printableName(OutputPath(folder, name)) + QStringLiteral(": ") + kWouldReplaceSource;
        return false;
    }
    if (usedKeys_.contains(key)) {
        // An earlier picture of this run has the name: "name_2.jpg", "name_3.jpg" …
        const QString stem = name.left(name.size() - ext.size());
        for (int n = 2;; ++n) {
            name = stem + QLatin1Char('_') + QString::number(n) + ext;
            key = outputKey(folder, name);
            if (!usedKeys_.contains(key) && !sourceKeys_.contains(key))
                break;
        }
        output.renamed = true;
    }
    if (!lockFolder(o.OutputDir)) {
        output.placeError = printableName(o.OutputDir) + QStringLiteral(": ") + kFolderInUse;
        return false;
    }
    usedKeys_.insert(key);
    output.outputName = name;
    output.outputPath = OutputPath(folder, name);
    return true;
}

void BatchRun::saveOne(Work& work, const UploadHook& upload, std::shared_ptr<std::atomic<bool>> cancelled) {
    for (Output& o : work.outputs) {
        if (!o.ok || o.outputPath.isEmpty())
            continue;
        const QString why = o.encoded.isEmpty() ? QString() : writeWholeFile(o.outputPath, o.encoded);
        if (o.encoded.isEmpty() || !why.isEmpty()) {
            o.saveErrorLine = saveErrorLine(work.source, why);
            continue;
        }
        o.written = true;
        if (!o.options.uploadOn)
            continue;
        if (upload)
            o.upload = upload(UploadRequest{o.outputPath, o.outputName, o.options.target,
                                            [cancelled] { return cancelled->load(); }});
        else
            o.upload.errorLines << printableName(work.source) + kUploadUnavailable;
    }
}

void BatchRun::savedOne(std::shared_ptr<Work> work) {
    heldBytes_ -= work->heldBytes();
    QList<PictureReport> reports;
    for (int p = 0; p < profiles_; ++p) {
        const Output& o = work->outputs[size_t(p)];
        PictureReport report;
        report.index = work->index;
        report.profile = p;
        report.profileName = o.options.profileName;
        report.source = work->source;
        report.outputPath = o.outputPath;
        report.size = o.size;
        report.bytes = o.encoded.size();
        report.format = o.format;
        report.checks = o.checks;
        report.written = o.written;
        report.renamed = o.written && o.renamed;
        report.statusText = o.statusText;
        report.errorLines = o.errorLines;
        if (!o.saveErrorLine.isEmpty())
            report.errorLines << o.saveErrorLine;
        report.errorLines += o.upload.errorLines;
        report.uploadFailure = o.upload.reason;
        log_.errorLines += report.errorLines;
        if (!o.upload.url.isEmpty()) {
            report.uploadedUrl = o.upload.url;
            log_.uploadedUrls.append(o.upload.url);
            log_.uploadSources.append(work->index);
        }
        if (report.renamed)
            ++log_.renamed;
        if (report.written && report.brokeRule())
            ++log_.ruleBreaks;
        if (report.written)
            ++written_;
        log_.reports.append(report);
        reports.append(report);
    }
    ++done_;
    work.reset();

    // A stop asked for before this picture was reported ends the run here; one asked for
    // while it is being reported belongs to the next picture, which the user saw start.
    const bool stopNow = stopRequested_;
    for (const PictureReport& report : std::as_const(reports)) {
        if (!report.statusText.isEmpty())
            emit statusText(report.statusText);
        emit pictureDone(report);
    }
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
