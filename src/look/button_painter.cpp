/*
 * Draws push buttons by hand in four looks and hooks that drawing into windows through an event
 * filter. PaintButton picks a colour table by look and fills six horizontal bands, or one flat
 * colour when disabled. It then draws outer and inner one-pixel outlines, sets corner pixels
 * mirrored left to right so the corners round off against the surrounding colour, and centres the
 * caption. ButtonPainterFilter is a child of the window named "ButtonPainter". It watches the
 * window for new children and each watched button for paint events, replacing the style's painting
 * with PaintButton. The "mevoPainted" property keeps each button with a single painter.
 */
#include "look/button_painter.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <array>
#include <cmath>

namespace mevo {

namespace {

// Plain ints, so the colour tables can be constexpr; colour() converts when filling.
struct Rgb {
    int r, g, b;
    QColor colour() const { return QColor(r, g, b); }
};

// One look's colours, in the order the tables give them.
struct LookColours {
    // Six band colours from top to bottom; the disabled look leaves them empty because it paints
    // kDisabledFill instead.
    std::array<Rgb, 6> bands;
    // The outline on the widget's edge.
    Rgb outer;
    // The outline one pixel inside the outer one.
    Rgb inner;
    // When true, a third outline two pixels in, in `second`; only the focused look sets it.
    bool secondInner;
    Rgb second;
    // When true, row h-2 between the side outlines is filled with `line`; only the pressed look
    // sets it.
    bool pressedLine;
    Rgb line;
    // Outer corner pixels of the top-left corner: (1,0), (2,0), (0,1), (0,2); bottom-left:
    // (0,h-3), (0,h-2), (1,h-1), (2,h-1).
    std::array<Rgb, 4> outerTop;
    std::array<Rgb, 4> outerBottom;
    // Inner corner pixels, top-left: (1,1), (2,1), (1,2), (2,2); bottom-left: (1,h-3),
    // (2,h-3), (1,h-2), (2,h-2).
    std::array<Rgb, 4> innerTop;
    std::array<Rgb, 4> innerBottom;
    Rgb caption;
    // Focused and pressed use 1; normal and disabled use 0.
    int captionInset; // the caption rectangle loses this many rows at top and bottom
};

constexpr LookColours kNormal{
    {{{242, 242, 242}, {240, 240, 240}, {236, 236, 236}, {219, 219, 219}, {216, 216, 216}, {209, 209, 209}}},
    {112, 112, 112},
    {252, 252, 252},
    false,
    {},
    false,
    {},
    {{{144, 144, 144}, {119, 119, 119}, {135, 136, 136}, {117, 117, 117}}},
    {{{117, 117, 117}, {136, 136, 136}, {134, 134, 134}, {117, 117, 117}}},
    {{{145, 145, 145}, {232, 232, 232}, {234, 234, 234}, {250, 250, 250}}},
    {{{226, 226, 226}, {236, 236, 236}, {143, 143, 143}, {228, 228, 228}}},
    {0, 0, 0},
    0,
};

constexpr LookColours kFocused{
    {{{238, 243, 245}, {235, 240, 242}, {233, 238, 241}, {213, 223, 229}, {208, 220, 227}, {202, 215, 222}}},
    {60, 127, 177},
    {64, 215, 252},
    true,
    {210, 238, 246},
    false,
    {},
    {{{160, 190, 212}, {86, 143, 186}, {158, 188, 211}, {83, 142, 185}}},
    {{{83, 142, 185}, {158, 188, 211}, {155, 187, 210}, {81, 140, 184}}},
    {{{58, 147, 194}, {59, 201, 242}, {59, 202, 242}, {106, 222, 251}}},
    {{{52, 195, 236}, {88, 207, 239}, {56, 145, 193}, {51, 196, 237}}},
    {0, 0, 0},
    1,
};

constexpr LookColours kPressed{
    {{{225, 242, 251}, {216, 238, 250}, {201, 231, 247}, {152, 209, 239}, {140, 202, 235}, {127, 194, 229}}},
    {44, 98, 139},
    {186, 203, 213},
    false,
    {},
    true,
    {104, 178, 218},
    {{{57, 89, 113}, {46, 96, 134}, {51, 86, 113}, {44, 95, 134}}},
    {{{45, 97, 136}, {71, 110, 140}, {75, 117, 147}, {46, 100, 140}}},
    {{{58, 104, 138}, {134, 157, 171}, {134, 157, 171}, {186, 203, 213}}},
    {{{85, 146, 181}, {109, 181, 220}, {47, 100, 138}, {99, 172, 211}}},
    {0, 0, 0},
    1,
};

constexpr LookColours kDisabled{
    {},
    {173, 178, 181},
    {252, 252, 252},
    false,
    {},
    false,
    {},
    {{{183, 197, 190}, {175, 180, 183}, {177, 181, 174}, {174, 179, 182}}},
    {{{174, 179, 182}, {177, 181, 174}, {183, 197, 190}, {175, 180, 183}}},
    {{{192, 195, 198}, {241, 242, 242}, {242, 242, 243}, {251, 251, 251}}},
    {{{242, 242, 243}, {251, 251, 251}, {192, 195, 198}, {243, 243, 244}}},
    {131, 131, 131},
    0,
};

constexpr Rgb kDisabledFill{244, 244, 244};

// Normal, and any value outside the four, fall through to kNormal.
const LookColours& coloursOf(ButtonLook look) {
    switch (look) {
    case ButtonLook::Focused:
        return kFocused;
    case ButtonLook::Pressed:
        return kPressed;
    case ButtonLook::Disabled:
        return kDisabled;
    case ButtonLook::Normal:
        break;
    }
    return kNormal;
}

// The ends b1..b5 of the six bands. Int rounds down; the pressed look grows its upper bands.
std::array<int, 5> bandEnds(int h, ButtonLook look) {
    // The band step is one sixth of the height inside the two outlines. Every look except pressed
    // adds 0.5, so the truncation rounds to nearest. For h = 23 normal, a = 3.67, every step is 3,
    // and the ends are 3, 6, 9, 12, 15; the last band then runs from 15 to 21.
    const double a = look == ButtonLook::Pressed ? (h - 4) / 6.0 : (h - 4) / 6.0 + 0.5;
    static constexpr std::array<double, 5> kPressedExtra = {2, 2, 1, 0.5, 0.5};
    std::array<int, 5> ends{};
    int at = 0;
    for (int k = 0; k < 5; ++k) {
        // For a pressed h = 23, a = 3.17, and the steps 5.17, 5.17, 4.17, 3.67 and 3.67 truncate
        // to 5, 5, 4, 3 and 3, giving ends 5, 10, 14, 17, 20.
        const double step = look == ButtonLook::Pressed ? a + kPressedExtra[k] : a;
        // Ends count from row 0 while the background starts at row 2, so the first band is two
        // rows shorter than one step.
        at = (k == 0 ? 0 : at) + int(std::floor(step));
        ends[k] = at;
    }
    return ends;
}

// A rectangle (l, t, r, b) covering the pixels l..r-1 and t..b-1; nothing when empty.
void fill(QPainter& p, int l, int t, int r, int b, Rgb c) {
    if (r > l && b > t)
        p.fillRect(l, t, r - l, b - t, c.colour());
}

// A one-pixel outline just inside (l, t, r, b).
void frame(QPainter& p, int l, int t, int r, int b, Rgb c) {
    if (r <= l || b <= t)
        return;
    fill(p, l, t, r, t + 1, c);
    fill(p, l, b - 1, r, b, c);
    fill(p, l, t, l + 1, b, c);
    fill(p, r - 1, t, r, b, c);
}

void pixel(QPainter& p, int x, int y, Rgb c) {
    p.fillRect(x, y, 1, 1, c.colour());
}

// The pixel and its mirror image across the button's middle column.
void pixelPair(QPainter& p, int w, int x, int y, Rgb c) {
    pixel(p, x, y, c);
    pixel(p, w - 1 - x, y, c);
}

// Parented to the window, so it is deleted with it. Its object name is how painterOf finds it.
class ButtonPainterFilter : public QObject {
public:
    // Buttons that already exist are taken at once; later ones through eventFilter.
    explicit ButtonPainterFilter(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("ButtonPainter"));
        window->installEventFilter(this);
        for (QPushButton* button : window->findChildren<QPushButton*>())
            watch(button);
    }

    // The filter is removed from each button still alive and the button is repainted, so it shows
    // its style's look again. QPointer skips buttons already destroyed.
    ~ButtonPainterFilter() override {
        for (const QPointer<QPushButton>& button : std::as_const(buttons_)) {
            if (button) {
                button->removeEventFilter(this);
                button->update();
            }
        }
        if (window_)
            window_->removeEventFilter(this);
    }

protected:
    // Window events are only observed, never consumed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            // Buttons made after the painter was installed are painted too.
            if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildAdded) {
                // Every event rescans the whole tree; watch skips buttons already marked, so
                // repeats are cheap.
                for (QPushButton* button : window_->findChildren<QPushButton*>())
                    watch(button);
            }
            return false;
        }
        // Returning true stops the button's own paintEvent, so the style never draws over
        // PaintButton.
        if (event->type() == QEvent::Paint) {
            auto* button = qobject_cast<QPushButton*>(watched);
            if (!button)
                return false;
            QPainter painter(button);
            // The corner pixels take the colour behind the button, so they blend into the panel or
            // window around it.
            const QColor face = button->parentWidget()
                                    ? button->parentWidget()->palette().color(QPalette::Window)
                                    : button->palette().color(QPalette::Window);
            PaintButton(
                painter, button->size(),
                buttonLook(button->isEnabled(), button->isDown() || button->isChecked(), button->hasFocus()),
                button->text(), button->font(), face);
            return true;
        }
        return false;
    }

private:
    void watch(QPushButton* button) {
        // Whichever painter reaches a button first keeps it; a second painter leaves it alone
        // until release clears the flag.
        if (button->property("mevoPainted").toBool())
            return;
        button->setProperty("mevoPainted", true);
        button->installEventFilter(this);
        buttons_.append(button);
        // Repaints at once in the new look.
        button->update();
    }

    QPointer<QWidget> window_;
    // The buttons taken, so they can be handed back later.
    QList<QPointer<QPushButton>> buttons_;

public:
    // The buttons may be taken over by another painter from now on.
    void release() {
        for (const QPointer<QPushButton>& button : std::as_const(buttons_))
            if (button)
                button->setProperty("mevoPainted", false);
    }
};

ButtonPainterFilter* painterOf(const QWidget* window) {
    // Only a direct child counts, so a painter installed on an inner panel does not count as the
    // window's. A null window gives nullptr.
    return window ? window->findChild<ButtonPainterFilter*>(QStringLiteral("ButtonPainter"),
                                                            Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

// The order of the tests sets the precedence the enum's comment describes.
ButtonLook buttonLook(bool enabled, bool down, bool focused) {
    if (!enabled)
        return ButtonLook::Disabled;
    if (down)
        return ButtonLook::Pressed;
    if (focused)
        return ButtonLook::Focused;
    return ButtonLook::Normal;
}

void PaintButton(QPainter& p, QSize size, ButtonLook look, const QString& caption, const QFont& font,
                 const QColor& face) {
    const int w = size.width(), h = size.height();
    // An empty size draws nothing.
    if (w <= 0 || h <= 0)
        return;
    const LookColours& c = coloursOf(look);
    // Render hint, font and pen are changed on the caller's painter and restored at the end.
    p.save();
    // Without antialiasing, every one-pixel fill lands on exactly one pixel.
    p.setRenderHint(QPainter::Antialiasing, false);

    // Background.
    if (look == ButtonLook::Disabled) {
        // Covers the corners and outline rows as well; the outlines and corner pixels are drawn
        // over it.
        fill(p, 0, 0, w, h, kDisabledFill);
    } else {
        const std::array<int, 5> b = bandEnds(h, look);
        // Bands start at row 2 and column 2, inside the outer and first inner outline.
        fill(p, 2, 2, w - 2, b[0], c.bands[0]);
        for (int k = 1; k < 5; ++k)
            fill(p, 2, b[k - 1], w - 2, b[k], c.bands[k]);
        fill(p, 2, b[4], w - 2, h - 2, c.bands[5]);
    }

    // Outer outline, the face in the four outermost corners, the pixels beside them.
    frame(p, 0, 0, w, h, c.outer);
    const Rgb faceRgb{face.red(), face.green(), face.blue()};
    // The four outermost corner pixels take the surrounding colour, so the frame's square corners
    // disappear.
    pixelPair(p, w, 0, 0, faceRgb);
    pixelPair(p, w, 0, h - 1, faceRgb);
    pixelPair(p, w, 1, 0, c.outerTop[0]);
    pixelPair(p, w, 2, 0, c.outerTop[1]);
    pixelPair(p, w, 0, 1, c.outerTop[2]);
    pixelPair(p, w, 0, 2, c.outerTop[3]);
    pixelPair(p, w, 0, h - 3, c.outerBottom[0]);
    pixelPair(p, w, 0, h - 2, c.outerBottom[1]);
    pixelPair(p, w, 1, h - 1, c.outerBottom[2]);
    pixelPair(p, w, 2, h - 1, c.outerBottom[3]);

    // Inner outlines and the pressed line.
    frame(p, 1, 1, w - 1, h - 1, c.inner);
    if (c.secondInner)
        frame(p, 2, 2, w - 2, h - 2, c.second);
    if (c.pressedLine)
        fill(p, 2, h - 2, w - 2, h - 1, c.line);

    // Inner corner pixels.
    pixelPair(p, w, 1, 1, c.innerTop[0]);
    pixelPair(p, w, 2, 1, c.innerTop[1]);
    pixelPair(p, w, 1, 2, c.innerTop[2]);
    pixelPair(p, w, 2, 2, c.innerTop[3]);
    pixelPair(p, w, 1, h - 3, c.innerBottom[0]);
    pixelPair(p, w, 2, h - 3, c.innerBottom[1]);
    pixelPair(p, w, 1, h - 2, c.innerBottom[2]);
    pixelPair(p, w, 2, h - 2, c.innerBottom[3]);
    // Drawn after the mirrored pairs, so these four pixels override the top-right ones set there.
    if (look == ButtonLook::Pressed) {
        // The pressed top-right corner is not the mirror image of the top-left one.
        constexpr Rgb beside{149, 171, 184};
        pixel(p, w - 2, 1, {58, 104, 138});
        pixel(p, w - 3, 1, beside);
        pixel(p, w - 2, 2, beside);
        pixel(p, w - 3, 2, {186, 203, 213});
    }

    // The caption.
    p.setFont(font);
    p.setPen(c.caption.colour());
    // Full width; the look's inset trims equal rows from top and bottom.
    const QRect captionRect(0, c.captionInset, w, h - 2 * c.captionInset);
    // With NoRole, drawItemText keeps the pen set above, so the look's caption colour applies.
    // TextShowMnemonic turns "&x" into an underlined x.
    QApplication::style()->drawItemText(&p, captionRect, Qt::AlignCenter | Qt::TextShowMnemonic, QPalette(),
                                        true, caption, QPalette::NoRole);
    p.restore();
}

void InstallButtonPainter(QWidget* window) {
    // Null windows and windows that already have a painter are left as they are; the new filter is
    // owned by the window through its parent.
    if (!window || painterOf(window))
        return;
    new ButtonPainterFilter(window);
}

void RemoveButtonPainter(QWidget* window) {
    if (ButtonPainterFilter* painter = painterOf(window)) {
        // Flags are cleared first; deletion then unhooks the buttons and repaints them.
        painter->release();
        delete painter;
    }
}

bool hasButtonPainter(const QWidget* window) {
    return painterOf(window) != nullptr;
}

} // namespace mevo
