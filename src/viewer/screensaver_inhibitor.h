#pragma once

#include <QObject>
#include <QString>

namespace mevo {

// Keeps the screen saver away while held: org.freedesktop.ScreenSaver on the session bus,
// else the desktop portal's Inhibit; nothing when neither answers. The calls never wait:
// a release asked for before the desktop answered is sent once it has.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(QObject* parent = nullptr);
    // Releases a hold still in force.
    ~ScreenSaverInhibitor() override;

    void inhibit(const QString& reason);
    void release();
    // The desktop holds the screen saver for us.
    bool isHeld() const { return state_ == State::Held; }

signals:
    // A hold was granted or given back.
    void changed();

private:
    enum class State { Idle, Asking, Held };
    void askScreenSaver(const QString& reason);
    void askPortal(const QString& reason);
    void granted();
    void sendRelease();

    State state_ = State::Idle;
    bool wanted_ = false;
    // What the desktop gave us: a cookie of org.freedesktop.ScreenSaver, or the portal's
    // request object.
    uint cookie_ = 0;
    QString portalHandle_;
};

} // namespace mevo
