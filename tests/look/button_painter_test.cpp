// The owner-drawn buttons, pixel by pixel, on real buttons painted by the installed painter.

#include "look/button_painter.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

// The combined states test precedence: pressed wins over focus, and disabled wins over focus.
enum class State { Normal, Focused, Pressed, Disabled, DisabledFocused, PressedFocused };

// A window with one button of the given size in the given state; the painter installed.
struct ButtonWindow {
    QWidget window;
    QPushButton* button;
    QPushButton* other;

    // The painter is installed after both buttons exist. The second button takes focus in the
    // unfocused states so that the tested button is not focused by default.
    ButtonWindow(QSize size, State state) {
        window.resize(300, 100);
        button = new QPushButton(QStringLiteral("确定"), &window);
        button->setGeometry(QRect(QPoint(10, 10), size));
        other = new QPushButton(QStringLiteral("取消"), &window);
        other->setGeometry(150, 10, 75, 24);
        InstallButtonPainter(&window);
        window.show();
        window.activateWindow();
        // Waiting for activation first lets setFocus make the button the window's focus widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        if (state == State::Focused || state == State::DisabledFocused || state == State::PressedFocused)
            button->setFocus();
        else
            other->setFocus();
        // setDown shows the pressed look without any mouse event.
        if (state == State::Pressed || state == State::PressedFocused)
            button->setDown(true);
        // Focus is set before disabling, since a disabled button cannot take focus.
        if (state == State::Disabled || state == State::DisabledFocused)
            button->setEnabled(false);
    }

    // The button is rendered alone at its own size, and RGB32 drops alpha so pixels compare as
    // opaque colours.
    QImage image() const { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // This is the palette's button colour, expected wherever the painter leaves the face, as in
    // the rows with colour 0.
    QRgb face() const { return button->palette().color(QPalette::Button).rgb(); }
};

// Colours are printed as (r,g,b) so failure messages are readable instead of raw integers.
QString rgb(QRgb c) {
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Rows of (state, height, pixel, colour): the worked example's band rows of a 24-pixel button,
// the corners and their neighbours, the outlines, the disabled fill and the precedence of
// the states. -1 in x or y counts from the right or bottom edge (w - 1, h - 1).
TEST(ButtonPainter, PaintsThePixelsOfTheTables) {
    const struct {
        State state;
        int h;
        int x, y;
        // qRgb(0, 0, 0) is 0xFF000000, not 0, so black remains expressible despite 0 meaning the
        // face.
        QRgb colour; // 0 = the button face
        const char* what;
    } rows[] = {
        // normal, 24 high: band 1 row 2, bands 2..5 rows 3-5, 6-8, 9-11, 12-14, band 6 15-21
        {State::Normal, 24, 10, 2, qRgb(242, 242, 242), "band 1"},
        {State::Normal, 24, 10, 3, qRgb(240, 240, 240), "band 2 top"},
        {State::Normal, 24, 10, 5, qRgb(240, 240, 240), "band 2 bottom"},
        {State::Normal, 24, 10, 6, qRgb(236, 236, 236), "band 3"},
        {State::Normal, 24, 10, 9, qRgb(219, 219, 219), "band 4"},
        {State::Normal, 24, 10, 14, qRgb(216, 216, 216), "band 5 bottom"},
        {State::Normal, 24, 10, 15, qRgb(209, 209, 209), "band 6 top"},
        {State::Normal, 24, 10, 21, qRgb(209, 209, 209), "band 6 bottom"},
        {State::Normal, 24, 10, 22, qRgb(252, 252, 252), "inner outline"},
        {State::Normal, 24, 10, 23, qRgb(112, 112, 112), "outer outline"},
        {State::Normal, 24, 0, 0, 0, "face, top left"},
        {State::Normal, 24, -1, -1, 0, "face, bottom right"},
        {State::Normal, 24, 1, 0, qRgb(144, 144, 144), "outer corner (1,0)"},
        {State::Normal, 24, -3, 0, qRgb(119, 119, 119), "outer corner mirrored (w-3,0)"},
        {State::Normal, 24, 0, -3, qRgb(117, 117, 117), "outer corner (0,h-3)"},
        {State::Normal, 24, 2, -1, qRgb(117, 117, 117), "outer corner (2,h-1)"},
        {State::Normal, 24, 1, 1, qRgb(145, 145, 145), "inner corner (1,1)"},
        {State::Normal, 24, -2, -2, qRgb(143, 143, 143), "inner corner mirrored (w-2,h-2)"},
        // pressed, 24 high: band 1 rows 2-4, band 2 5-9, band 3 10-13, band 4 14-16, band 5 17-19, band 6
        // 20-21
        {State::Pressed, 24, 10, 4, qRgb(225, 242, 251), "band 1 bottom"},
        {State::Pressed, 24, 10, 5, qRgb(216, 238, 250), "band 2 top"},
        {State::Pressed, 24, 10, 13, qRgb(201, 231, 247), "band 3 bottom"},
        {State::Pressed, 24, 10, 16, qRgb(152, 209, 239), "band 4 bottom"},
        {State::Pressed, 24, 10, 19, qRgb(140, 202, 235), "band 5 bottom"},
        {State::Pressed, 24, 10, 20, qRgb(127, 194, 229), "band 6 top"},
        {State::Pressed, 24, 10, 22, qRgb(104, 178, 218), "pressed line"},
        {State::Pressed, 24, 10, 1, qRgb(186, 203, 213), "inner outline"},
        {State::Pressed, 24, 10, 0, qRgb(44, 98, 139), "outer outline"},
        {State::Pressed, 24, 1, 1, qRgb(58, 104, 138), "inner corner (1,1)"},
        {State::Pressed, 24, 2, 1, qRgb(134, 157, 171), "beside the top-left corner"},
        {State::Pressed, 24, -2, 1, qRgb(58, 104, 138), "top-right corner (w-2,1)"},
        {State::Pressed, 24, -3, 1, qRgb(149, 171, 184), "the exception (w-3,1)"},
        {State::Pressed, 24, -2, 2, qRgb(149, 171, 184), "the exception (w-2,2)"},
        {State::Pressed, 24, -3, 2, qRgb(186, 203, 213), "the exception (w-3,2)"},
        {State::Pressed, 24, 0, -2, qRgb(71, 110, 140), "outer corner (0,h-2)"},
        {State::PressedFocused, 24, 10, 22, qRgb(104, 178, 218), "pressed with focus is pressed"},
        // focused
        {State::Focused, 24, 10, 2, qRgb(210, 238, 246), "second inner outline"},
        {State::Focused, 24, 10, 1, qRgb(64, 215, 252), "inner outline"},
        {State::Focused, 24, 10, 3, qRgb(235, 240, 242), "band 2 under the second outline"},
        {State::Focused, 24, 2, 2, qRgb(106, 222, 251), "inner corner (2,2)"},
        {State::Focused, 24, 0, 0, 0, "face"},
        // disabled: the whole fill, its own outlines and corners, focus or not
        {State::Disabled, 24, 10, 10, qRgb(244, 244, 244), "disabled fill"},
        {State::Disabled, 24, 10, 0, qRgb(173, 178, 181), "outer outline"},
        {State::Disabled, 24, 10, 1, qRgb(252, 252, 252), "inner outline"},
        {State::Disabled, 24, 1, 0, qRgb(183, 197, 190), "outer corner (1,0)"},
        {State::Disabled, 24, -3, -3, qRgb(251, 251, 251), "inner corner mirrored (w-3,h-3)"},
        {State::DisabledFocused, 24, 10, 10, qRgb(244, 244, 244), "disabled with focus is disabled"},
        {State::DisabledFocused, 24, 10, 2, qRgb(244, 244, 244), "no second outline"},
        // another height: 31 pixels normal, a = 27/6 + 0.5 = 5: band 1 row 2-4, band 6 from row 25
        {State::Normal, 31, 10, 4, qRgb(242, 242, 242), "31 high: band 1 bottom"},
        {State::Normal, 31, 10, 5, qRgb(240, 240, 240), "31 high: band 2 top"},
        {State::Normal, 31, 10, 25, qRgb(209, 209, 209), "31 high: band 6 top"},
    };
    // Each row gets a fresh window so no state carries over from earlier rows.
    for (const auto& r : rows) {
        ButtonWindow bw(QSize(75, r.h), r.state);
        const QImage img = bw.image();
        ASSERT_EQ(img.size(), QSize(75, r.h));
        // Negative coordinates count from the far edge; for example, x = -3 on a 75-wide image
        // gives 72.
        const int x = r.x < 0 ? img.width() + r.x : r.x, y = r.y < 0 ? img.height() + r.y : r.y;
        const QRgb expected = r.colour == 0 ? bw.face() : r.colour;
        EXPECT_EQ(rgb(img.pixel(x, y)), rgb(expected))
            << r.what << " at (" << x << "," << y << "), state " << int(r.state);
    }
}

TEST(ButtonPainter, CaptionIsCentredInItsStatesColour) {
    ButtonWindow normal(QSize(75, 24), State::Normal);
    ButtonWindow disabled(QSize(75, 24), State::Disabled);
    for (auto* bw : {&normal, &disabled}) {
        const QImage img = bw->image();
        // The expected ink is black for the normal caption and grey 131 for the disabled one.
        const QRgb ink = bw == &normal ? qRgb(0, 0, 0) : qRgb(131, 131, 131);
        // These start values are past each edge, so the first ink pixel found replaces them.
        int left = 75, right = -1, top = 24, bottom = -1;
        // The scan stays three pixels inside each edge to skip the outlines and corners.
        for (int y = 3; y < 21; ++y)
            for (int x = 3; x < 72; ++x)
                if (img.pixel(x, y) == ink) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "the caption is drawn";
        // The centre of 75 pixels is 37, so left + right should be 74; a tolerance of 3 allows the
        // caption to sit 1.5 pixels off centre.
        EXPECT_LE(std::abs((left + right) - 74), 3) << "centred across";
        // For a 24-high button, top + bottom should be 23; a tolerance of 4 allows 2 pixels off
        // centre.
        EXPECT_LE(std::abs((top + bottom) - 23), 4) << "centred down";
    }
}

// Removing the painter gives the buttons the style's own look back; other widgets were never
// touched; a destroyed window takes the painter with it.
TEST(ButtonPainter, RemovedPainterGivesTheStylesLookBack) {
    QWidget plain;
    plain.resize(120, 50);
    // This reference button is never painted by the painter, so its image is the style's own look.
    auto* reference = new QPushButton(QStringLiteral("确定"), &plain);
    reference->setGeometry(10, 10, 75, 24);
    plain.show();
    const QImage styled = reference->grab().toImage();

    // The window is on the heap so it can be deleted while the painter is still installed.
    auto* window = new QWidget;
    window->resize(120, 50);
    auto* button = new QPushButton(QStringLiteral("确定"), window);
    button->setGeometry(10, 10, 75, 24);
    window->show();
    InstallButtonPainter(window);
    EXPECT_TRUE(hasButtonPainter(window));
    EXPECT_NE(button->grab().toImage(), styled);
    // This button is added after installation and overlaps the first; row 23 should show the
    // normal outer outline from the table.
    auto* late = new QPushButton(QStringLiteral("后来"), window);
    late->setGeometry(10, 10, 75, 24);
    late->show();
    // Pending events for the new button are handled before it is grabbed.
    QApplication::processEvents();
    EXPECT_EQ(late->grab().toImage().pixel(10, 23), qRgb(112, 112, 112)) << "a button added later is painted";
    RemoveButtonPainter(window);
    EXPECT_FALSE(hasButtonPainter(window));
    // Equality with the reference shows the style's look is fully restored.
    EXPECT_EQ(button->grab().toImage(), styled);
    InstallButtonPainter(window);
    // The window is deleted with the painter reinstalled and no removal call, relying on the
    // destroyed window to take the painter with it.
    delete window; // no call needed
}

} // namespace
