/*
 * Asks the desktop over the session bus to hold off the screen saver. It tries
 * org.freedesktop.ScreenSaver first and falls back to the portal's Inhibit when that call fails.
 * state_ moves from Idle to Asking on inhibit(), to Held when either call answers, and back to
 * Idle on release or when both fail. wanted_ records the caller's latest wish on its own, so a
 * release() that arrives while Asking is carried out by granted() as soon as the hold comes in.
 * portalHandle_ decides which release call sendRelease() makes: empty returns the ScreenSaver
 * cookie, otherwise the portal request is closed.
 */
#include "viewer/screensaver_inhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace mevo {

namespace {

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
constexpr int kCallTimeoutMs = 5000;
// The portal's flag for the session going idle.
constexpr uint kInhibitIdle = 8;

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject* parent) : QObject(parent) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    // Only a granted hold has anything to give back.
    if (state_ == State::Held)
        sendRelease();
}

void ScreenSaverInhibitor::inhibit(const QString& reason) {
    // Set even while a request is under way. A release() followed by inhibit() before the answer
    // therefore keeps the hold once it is granted.
    wanted_ = true;
    // Asking or Held: only one hold is sought at a time, and a second inhibit() sends nothing.
    if (state_ != State::Idle)
        return;
    // With no session bus nothing can be asked, so the state stays Idle and isHeld() stays false.
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    state_ = State::Asking;
    askScreenSaver(reason);
}

void ScreenSaverInhibitor::askScreenSaver(const QString& reason) {
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                                       kScreenSaverService, QStringLiteral("Inhibit"));
    call << QStringLiteral("mevobatch") << reason;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
    // `reason` is captured by value because the portal fallback needs it when the reply arrives,
    // after the caller's string may be gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, reason] {
        // deleteLater() because the watcher is still emitting the signal that runs this lambda.
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        // Any error, including the 5000 ms timeout or a missing service, falls back to the portal
        // with the same reason.
        if (reply.isError()) {
            askPortal(reason);
            return;
        }
        cookie_ = reply.value();
        // Cleared so that sendRelease() takes the UnInhibit path with this cookie.
        portalHandle_.clear();
        granted();
    });
}

void ScreenSaverInhibitor::askPortal(const QString& reason) {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       QStringLiteral("org.freedesktop.portal.Inhibit"),
                                                       QStringLiteral("Inhibit"));
    call << QString() << kInhibitIdle << QVariantMap{{QStringLiteral("reason"), reason}};
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            // Both routes failed: the state returns to Idle without changed(), since nothing was
            // held, and a later inhibit() starts over.
            state_ = State::Idle;
            return;
        }
        // The request object path; being non-empty, it routes sendRelease() to Close on that
        // object.
        portalHandle_ = reply.value().path();
        granted();
    });
}

void ScreenSaverInhibitor::granted() {
    state_ = State::Held;
    // A release() came in while the request was pending, so the new hold is given straight back
    // (sendRelease emits changed()).
    if (!wanted_) {
        sendRelease();
        return;
    }
    emit changed();
}

void ScreenSaverInhibitor::release() {
    wanted_ = false;
    if (state_ == State::Held)
        sendRelease();
}

void ScreenSaverInhibitor::sendRelease() {
    QDBusMessage call = portalHandle_.isEmpty()
                            ? QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                                             kScreenSaverService, QStringLiteral("UnInhibit"))
                            : QDBusMessage::createMethodCall(kPortalService, portalHandle_,
                                                             QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Close"));
    // Only UnInhibit takes an argument; the portal's Close takes none.
    if (portalHandle_.isEmpty())
        call << cookie_;
    // Sent without waiting for or checking a reply: the state becomes Idle whatever the desktop
    // does with it.
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    state_ = State::Idle;
    portalHandle_.clear();
    emit changed();
}

} // namespace mevo
