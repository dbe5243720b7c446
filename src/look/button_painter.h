#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QPainter;
class QWidget;

namespace mevo {

// The four looks of a push button, in their order of precedence: a disabled button is drawn
// disabled whatever else holds, a pressed one pressed even with the focus.
enum class ButtonLook { Normal, Focused, Pressed, Disabled };

ButtonLook buttonLook(bool enabled, bool down, bool focused);

// Paints one button of w x h device-independent pixels at (0, 0): the banded background (or
// the disabled fill), the outlines, the corner pixels that round it against `face` (the
// colour around it) and the caption, centred, "&" underlining the letter after it.
void PaintButton(QPainter& painter, QSize size, ButtonLook look, const QString& caption, const QFont& font,
                 const QColor& face);

// The program's own painting of push buttons. A window installs it on itself (and on the
// panels that hold buttons) when it loads: every QPushButton below it, also those added
// later, is then painted by PaintButton. Removing it gives the buttons back their usual
// look; a window that is destroyed takes its painter with it.
void InstallButtonPainter(QWidget* window);
void RemoveButtonPainter(QWidget* window);

// Whether the painter is installed on the window (for tests and for the painter itself).
bool hasButtonPainter(const QWidget* window);

} // namespace mevo
