#pragma once

#include "engine/pipeline.h"
#include "engine/render_settings.h"

#include <QFutureWatcher>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <optional>

namespace mevo {

// One picture for the preview pane.
struct PreviewJob {
    QString path;
    // true: the whole pipeline with these settings; false: the picture as it is (the live
    // preview is off), decoded no smaller than twice decodeSize where the format allows.
    bool processed = true;
    RenderSettings settings;
    QSize decodeSize;
    // The result is a turned or mirrored picture whose display rectangle is fitted anew.
    bool refit = false;
};

struct PreviewOutcome {
    PreviewJob job;
    RenderResult result;
};

// Runs the preview's pictures on a thread of its own so that the window never waits for
// the pipeline. Only the newest request counts: a request made while another picture is
// being made replaces any request still waiting, and the picture being made is dropped
// when it is done because something newer was asked for. So holding down an arrow key
// costs one picture at the end, not one per step.
class PreviewRenderer : public QObject {
    Q_OBJECT
public:
    explicit PreviewRenderer(QObject* parent = nullptr);
    // Waits for a picture still being made; its result is dropped.
    ~PreviewRenderer() override;

    void request(PreviewJob job);
    // Forgets the waiting request and drops the result of the running one.
    void discard();
    // Nothing is being made and nothing waits.
    bool isIdle() const { return !running_ && !waiting_; }

    // Makes one picture; what the thread runs.
    static RenderResult run(const PreviewJob& job);

signals:
    // The newest request's picture, on the thread the renderer lives in.
    void finished(const mevo::PreviewOutcome& outcome);

private:
    void startWaiting();
    void runningDone();

    QThreadPool pool_;
    QFutureWatcher<RenderResult> watcher_;
    std::optional<PreviewJob> waiting_;
    PreviewJob runningJob_;
    bool running_ = false;
    bool dropRunning_ = false;
};

} // namespace mevo
