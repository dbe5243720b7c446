/*
 * Keeps at most one preview picture in the making and one request waiting. The picture is made on
 * a single-thread pool watched by a QFutureWatcher. request stores the job in waiting_, then
 * either starts it at once or marks the running picture to be dropped. When the worker ends,
 * runningDone emits finished unless dropRunning_ was set, then starts whatever waits. The worker
 * gets a copy of the job and uses no member of the renderer.
 */
#include "preview/preview_renderer.h"

#include "engine/loadfit.h"
#include "engine/picture_decoder.h"

#include <QtConcurrent/QtConcurrentRun>

namespace mevo {

PreviewRenderer::PreviewRenderer(QObject* parent) : QObject(parent) {
    // With one thread two pictures never overlap; a new job starts only from startWaiting, after
    // the previous one has ended.
    pool_.setMaxThreadCount(1);
    connect(&watcher_, &QFutureWatcher<RenderResult>::finished, this, &PreviewRenderer::runningDone);
}

PreviewRenderer::~PreviewRenderer() {
    waiting_.reset();
    // Disconnecting before the wait keeps runningDone from running, so nothing is emitted or
    // started while the object is destroyed.
    watcher_.disconnect(this);
    watcher_.waitForFinished();
    pool_.waitForDone();
}

void PreviewRenderer::request(PreviewJob job) {
    // A newer request overwrites any request still waiting, so a burst of calls leaves only the
    // last one.
    waiting_ = std::move(job);
    if (running_)
        dropRunning_ = true;
    else
        startWaiting();
}

void PreviewRenderer::discard() {
    waiting_.reset();
    if (running_)
        dropRunning_ = true;
}

RenderResult PreviewRenderer::run(const PreviewJob& job) {
    if (job.processed)
        return renderPicture(job.path, job.settings);
    RenderResult result;
    const QSize wanted = job.decodeSize;
    // The size callback ignores the picture's own size and always answers decodeSize.
    const DecodedPicture decoded = decodePictureFile(job.path, [wanted](QSize) { return wanted; });
    if (decoded.error != LoadError::None) {
        result.statusText = loadErrorStatusText(decoded.error);
        return result;
    }
    result.image = flattenOnWhite(decoded.image);
    // ok is true only when flattenOnWhite gave a non-null image; statusText stays empty on this
    // path.
    result.ok = !result.image.isNull();
    return result;
}

void PreviewRenderer::startWaiting() {
    if (!waiting_)
        return;
    // runningJob_ keeps the job so runningDone can pair it with its result; the lambda gets its
    // own copy.
    runningJob_ = std::move(*waiting_);
    waiting_.reset();
    running_ = true;
    // Cleared here so a drop mark set for an earlier picture cannot drop this one.
    dropRunning_ = false;
    watcher_.setFuture(QtConcurrent::run(&pool_, [job = runningJob_] { return run(job); }));
}

void PreviewRenderer::runningDone() {
    // running_ is cleared before the emit, so a request made from a slot connected to finished
    // starts at once, and the startWaiting below then finds nothing waiting.
    running_ = false;
    const bool drop = dropRunning_;
    dropRunning_ = false;
    PreviewOutcome outcome{std::move(runningJob_), watcher_.result()};
    // The moved-from job is reset to a default PreviewJob.
    runningJob_ = PreviewJob{};
    if (!drop)
        emit finished(outcome);
    startWaiting();
}

} // namespace mevo
