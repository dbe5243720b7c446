#include "preview/wheel_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace mevo {

WheelFilter* WheelFilter::installOn(QWidget* widget) {
    auto* filter = new WheelFilter(widget);
    widget->installEventFilter(filter);
    return filter;
}

bool WheelFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel)
        return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    constexpr int kNotch = 120; // one detent of a standard wheel, in eighths of a degree
    const QPoint delta = wheel->angleDelta();
    // Sideways wheels, tilting wheels and touchpads scrolling sideways: not ours.
    if (delta.y() == 0)
        return false;
    const bool plain = wheel->modifiers() == Qt::NoModifier && wheel->buttons() == Qt::NoButton;
    if (plain && delta.x() == 0 && (delta.y() == kNotch || delta.y() == -kNotch)) {
        const int key = delta.y() > 0 ? Qt::Key_Up : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &press);
    }
    return true;
}

} // namespace mevo
