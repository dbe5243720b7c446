#pragma once

#include <QColor>
#include <QString>
#include <span>

namespace mevo {

// One skin of the main window: the client area's colour, the captioned panels' body,
// border and caption bar (a gradient from top to bottom), and the caption's text colour.
struct Skin {
    int number;       // the number the program selects it by
    const char* name; // what it looks like, for people reading the code and the tests
    QColor window;
    QColor panel;
    QColor panelBorder;
    QColor captionTop;
    QColor captionBottom;
    QColor captionText;
    QColor text; // labels and check boxes on the panels
};

// The seven skins, in the order of the menu: numbers 2, 5, 8, 11, 12, 13 and 16.
std::span<const Skin> allSkins();
// The skin with that number; nullptr when there is none.
const Skin* skinByNumber(int number);

// The contrast ratio of two colours as the WCAG defines it (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

} // namespace mevo
