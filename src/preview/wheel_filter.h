#pragma once

#include <QObject>

class QWidget;

namespace mevo {

// Turns one notch of the mouse wheel into an arrow key on the widget it is installed on:
// a notch away from the user (+120) is Up, one towards the user (-120) is Down. Only plain
// notches count: with a key or mouse button held, with any other delta or a sideways
// delta the wheel does nothing at all. Every other event passes unchanged.
class WheelFilter : public QObject {
    Q_OBJECT
public:
    explicit WheelFilter(QObject* parent = nullptr) : QObject(parent) {}

    // Installs a filter owned by the widget.
    static WheelFilter* installOn(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace mevo
