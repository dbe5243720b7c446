#pragma once

#include <QObject>

class QWidget;

namespace mevo {

// Turns one notch of the mouse wheel into an arrow key on the widget it is installed on:
// a notch away from the user (+120) is Up, one towards the user (-120) is Down. Only plain
// notches count: a vertical turn with a key or mouse button held, or with any other delta,
// does nothing at all. A sideways turn (no vertical delta) is not the filter's business and
// passes unchanged to the widget's own handling, as every other event does.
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
