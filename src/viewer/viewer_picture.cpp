#include "viewer/viewer_picture.h"

#include "engine/loadfit.h"
#include "engine/picture_decoder.h"
#include "engine/resample.h"
#include "viewer/viewer_layout.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace mevo {

namespace {

// The decoded picture brought to `target`: averaged down by whole blocks while that leaves
// twice the target, then resampled, as the engine fits a picture.
QImage toTarget(const QImage& decoded, QSize target) {
    if (decoded.size() == target)
        return flattenOnWhite(decoded);
    const int factor = boxFactor(decoded.size(), target);
    if (factor > 1) {
        const QImage reduced = boxReduceOnWhite(decoded, factor);
        const QSizeF extent(double(decoded.width()) / factor, double(decoded.height()) / factor);
        return reduced.isNull() ? QImage() : resampleLanczos3(reduced, target, extent);
    }
    const QImage opaque = flattenOnWhite(decoded);
    return opaque.isNull() ? QImage() : resampleLanczos3(opaque, target);
}

ViewerPicture load(const QString& path, QSize screen, bool fullSize) {
    // The decoder keeps twice the size it is told; for the screen the shown size itself is
    // enough, since nothing is drawn on the picture before it is shown.
    const DecodedPicture decoded = decodePictureFile(path, [&](QSize source) {
        if (fullSize)
            return source;
        const QSize shown = fitToScreen(source, screen).rect.size();
        return QSize((shown.width() + 1) / 2, (shown.height() + 1) / 2);
    });
    ViewerPicture p;
    p.error = decoded.error;
    p.sourceSize = decoded.sourceSize;
    if (p.error != LoadError::None)
        return p;
    const QSize target = fullSize ? decoded.sourceSize : fitToScreen(decoded.sourceSize, screen).rect.size();
    p.image = toTarget(decoded.image, target);
    if (p.image.isNull())
        p.error = LoadError::OutOfMemory;
    return p;
}

} // namespace

ViewerPicture loadForScreen(const QString& path, QSize screen) {
    return load(path, screen, false);
}

ViewerPicture loadFullSize(const QString& path) {
    return load(path, {}, true);
}

PictureReadAhead::PictureReadAhead() {
    // One picture at a time: the next one is wanted first, and the preview of the main
    // window needs the other core.
    pool_.setMaxThreadCount(1);
}

PictureReadAhead::~PictureReadAhead() {
    clear();
    pool_.waitForDone();
}

PictureReadAhead::Stamp PictureReadAhead::stampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.size(), info.lastModified()};
}

void PictureReadAhead::drop(std::size_t index) {
    // A load that has not started yet is skipped; one that runs finishes unseen.
    entries_[index].wanted->store(false);
    entries_.erase(entries_.begin() + std::ptrdiff_t(index));
}

void PictureReadAhead::want(const QStringList& paths, QSize screen) {
    if (!enabled_)
        return;
    for (std::size_t i = entries_.size(); i-- > 0;) {
        const Entry& e = entries_[i];
        if (!paths.contains(e.path) || e.screen != screen)
            drop(i);
    }
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const Stamp stamp = stampOf(path);
        auto same =
            std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
        if (same != entries_.end()) {
            if (same->stamp == stamp)
                continue;
            drop(std::size_t(same - entries_.begin()));
        }
        auto wanted = std::make_shared<std::atomic_bool>(true);
        QFuture<ViewerPicture> future = QtConcurrent::run(&pool_, [path, screen, wanted] {
            if (!wanted->load())
                return ViewerPicture{};
            return loadForScreen(path, screen);
        });
        entries_.push_back({path, screen, stamp, std::move(future), std::move(wanted)});
    }
}

ViewerPicture PictureReadAhead::take(const QString& path, QSize screen) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.path != path || e.screen != screen)
            continue;
        if (e.stamp != stampOf(path)) {
            drop(i);
            break;
        }
        return e.future.result();
    }
    return loadForScreen(path, screen);
}

void PictureReadAhead::clear() {
    while (!entries_.empty())
        drop(entries_.size() - 1);
}

bool PictureReadAhead::isIdle() const {
    return pool_.activeThreadCount() == 0;
}

void PictureReadAhead::setEnabled(bool on) {
    enabled_ = on;
    if (!on)
        clear();
}

} // namespace mevo
