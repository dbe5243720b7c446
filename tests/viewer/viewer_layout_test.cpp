/*
 * Checks the viewer's pure layout functions against a 1024 x 768 screen: fitting and centring a
 * picture, placing it at its own size, and panning it. Each case table lists the rectangle
 * expected for each input.
 */
#include "viewer/viewer_layout.h"

#include <QDebug>
#include <gtest/gtest.h>
#include <ostream>

// gtest prints failing QRect values through this, as x,y WxH, instead of as raw bytes.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace {

const QSize kScreen(1024, 768);

struct FitCase {
    QSize picture;
    QRect rect;
    bool shrunk;
};

TEST(ViewerLayout, FitToScreenShrinksLargePicturesAndCentresTheRest) {
    // 2048 x 768 scales by 1024/2048 = 0.5 to 1024 x 384 and is centred at (768 - 384) / 2 = 192.
    // For 1100 x 300 the height 300 * 1024 / 1100 = 279.27 is cut to 279, and the top (768 - 279)
    // / 2 = 244.5 is cut to 244.
    const FitCase cases[] = {
        {{800, 600}, {112, 84, 800, 600}, false}, // fits: own size, centred
        {{2048, 768}, {0, 192, 1024, 384}, true}, // wider: full width, centred vertically
        {{500, 1536}, {387, 0, 250, 768}, true},  // taller: full height, centred horizontally
        {{1024, 768}, {0, 0, 1024, 768}, false},  // exactly the screen
        {{2048, 1536}, {0, 0, 1024, 768}, true},  // the screen's proportions, larger
        {{1100, 300}, {0, 244, 1024, 279}, true}, // 279.27 rounds down
        {{3, 30000}, {511, 0, 1, 768}, true},     // a hairline keeps one pixel
        {{1024, 769}, {0, 0, 1023, 768}, true},   // one row too tall: 1022.67 wide
    };
    for (const FitCase& c : cases) {
        const mevo::PictureLayout l = mevo::fitToScreen(c.picture, kScreen);
        EXPECT_EQ(l.rect, c.rect) << c.picture.width() << 'x' << c.picture.height();
        EXPECT_EQ(l.shrunk, c.shrunk) << c.picture.width() << 'x' << c.picture.height();
    }
}

TEST(ViewerLayout, ActualSizeCentresOnlyAlongTheAxesOnWhichThePictureIsSmaller) {
    // 800 x 600 gives (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84. An axis on which the
    // picture is larger starts at 0, so 600 x 2000 gets x = (1024 - 600) / 2 = 212 but y = 0.
    EXPECT_EQ(mevo::actualSize({800, 600}, kScreen), QRect(112, 84, 800, 600));
    EXPECT_EQ(mevo::actualSize({2048, 600}, kScreen), QRect(0, 84, 2048, 600));
    EXPECT_EQ(mevo::actualSize({600, 2000}, kScreen), QRect(212, 0, 600, 2000));
    EXPECT_EQ(mevo::actualSize({4000, 3000}, kScreen), QRect(0, 0, 4000, 3000));
}

struct PanCase {
    const char* what;
    QRect before;
    QPoint delta;
    QRect after;
};

TEST(ViewerLayout, PanningMovesOnlyWhileAnEdgeIsStillOffTheScreen) {
    // On each axis a step is taken whole when the edge it moves towards is still off the screen
    // before the step. From x = -1000 the right edge is at 1048, so -50 gives -1050 with the right
    // edge at 998. From there that edge is on the screen, so -10 is refused, while +200 moves
    // towards the left edge, which is still off, and is allowed.
    const PanCase cases[] = {
        {"smaller than the screen: never", {112, 84, 800, 600}, {-50, -50}, {112, 84, 800, 600}},
        {"left edge on the screen's: not further right", {0, 84, 2048, 600}, {40, 0}, {0, 84, 2048, 600}},
        {"wider only: across, not down", {0, 84, 2048, 600}, {-300, 25}, {-300, 84, 2048, 600}},
        {"the step is not cut at the edge", {-1000, 0, 2048, 1536}, {-50, 0}, {-1050, 0, 2048, 1536}},
        {"right edge past the screen's: refused", {-1050, 0, 2048, 1536}, {-10, 0}, {-1050, 0, 2048, 1536}},
        {"back to the right from there", {-1050, 0, 2048, 1536}, {200, 0}, {-850, 0, 2048, 1536}},
        {"both ways at once", {-100, -100, 2048, 1536}, {30, -40}, {-70, -140, 2048, 1536}},
        {"top edge on the screen's: not further down", {-100, 0, 2048, 1536}, {0, 10}, {-100, 0, 2048, 1536}},
    };
    for (const PanCase& c : cases)
        EXPECT_EQ(mevo::panned(c.before, kScreen, c.delta), c.after) << c.what;
}

} // namespace
