#pragma once

#include "engine/load_error.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <vector>

namespace mevo {

// One picture as the viewer shows it.
struct ViewerPicture {
    // Opaque (transparent parts on white): the size the picture is shown at when fitted
    // to the screen it was loaded for, or its full size. Null when error is set.
    QImage image;
    // The picture's own size, as it is shown (after a JPEG's EXIF orientation).
    QSize sourceSize;
    LoadError error = LoadError::None;

    bool ok() const { return error == LoadError::None && !image.isNull(); }
    bool isFullSize() const { return ok() && image.size() == sourceSize; }
};

// Loads the picture for a screen of `screen` pixels: a picture larger than the screen
// comes out at the size fitToScreen gives it (a JPEG decoded at the smallest reduced size
// that is not smaller than that, then resampled), one that fits at its own size.
ViewerPicture loadForScreen(const QString& path, QSize screen);

// Loads the picture at its own size.
ViewerPicture loadFullSize(const QString& path);

// Pictures the viewer will probably show next, loaded for the screen on a thread of their
// own while the user looks at the current one. Only the pictures named by the last want()
// are kept; a file that changed since it was read is read again.
class PictureReadAhead {
public:
    PictureReadAhead();
    // Waits for a picture still being loaded.
    ~PictureReadAhead();
    PictureReadAhead(const PictureReadAhead&) = delete;
    PictureReadAhead& operator=(const PictureReadAhead&) = delete;

    // Loads these pictures in this order; forgets every other one.
    void want(const QStringList& paths, QSize screen);
    // The picture for the screen: the one read ahead (waiting for it if it is being
    // loaded), else loaded now.
    ViewerPicture take(const QString& path, QSize screen);
    // Forgets every picture.
    void clear();
    // Nothing is being loaded.
    bool isIdle() const;

    // Off: want() does nothing and take() always loads (for measuring what reading ahead saves).
    void setEnabled(bool on);

private:
    struct Stamp {
        qint64 bytes = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        QString path;
        QSize screen;
        Stamp stamp;
        QFuture<ViewerPicture> future;
        std::shared_ptr<std::atomic_bool> wanted;
    };
    static Stamp stampOf(const QString& path);
    void drop(std::size_t index);

    QThreadPool pool_;
    std::vector<Entry> entries_;
    bool enabled_ = true;
};

} // namespace mevo
