#include "look/button_painter.h"

#include <QSet>
#include <QWidget>

namespace mevo {

namespace {
QSet<const QWidget*>& installed() {
    static QSet<const QWidget*> set;
    return set;
}
} // namespace

// Buttons keep the style's own look for now; installing records the window so that
// removing puts it back exactly as it was.
void InstallButtonPainter(QWidget* window) {
    if (window)
        installed().insert(window);
}

void RemoveButtonPainter(QWidget* window) {
    installed().remove(window);
}

bool hasButtonPainter(const QWidget* window) {
    return installed().contains(window);
}

} // namespace mevo
