#pragma once

class QWidget;

namespace mevo {

// The program's own painting of push buttons. A window installs it on itself (and on the
// panels that hold buttons) when it loads and removes it when it unloads.
void InstallButtonPainter(QWidget* window);
void RemoveButtonPainter(QWidget* window);

// Whether the painter is installed on the window (for tests and for the painter itself).
bool hasButtonPainter(const QWidget* window);

} // namespace mevo
