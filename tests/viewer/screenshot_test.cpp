#include "viewer_fixture.h"

#include <QMenu>
#include <QPainter>
#include <QScreen>

namespace mevotest {
namespace {

// Not a check: saves what a user sees, for a person to look at. Needs a real display:
//   xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb
//     tests/support/with-desktop-session.sh build/release/tests/viewer/viewer_tests
//     --gtest_also_run_disabled_tests --gtest_filter='ViewerScreenshot.*'
// writes $MEVO_SCREENSHOT_DIR/viewer-{fitted,actual,menu}.png (default /tmp).
using ViewerScreenshot = ViewerFixture;

TEST_F(ViewerScreenshot, DISABLED_FittedAtActualSizeAndWithItsMenu) {
    QImage photo(2400, 1500, QImage::Format_RGB32);
    {
        QPainter p(&photo);
        QLinearGradient sky(0, 0, 0, 1500);
        sky.setColorAt(0, QColor(120, 170, 230));
        sky.setColorAt(1, QColor(240, 235, 220));
        p.fillRect(photo.rect(), sky);
        p.setBrush(QColor(200, 60, 40));
        p.drawEllipse(QPoint(1200, 800), 500, 380);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::darkGreen, 12));
        p.drawRect(6, 6, 2388, 1488);
    }
    fillList({picture(QStringLiteral("shoe.jpg"), photo)});
    select(0);
    const QString dir = qEnvironmentVariable("MEVO_SCREENSHOT_DIR", QStringLiteral("/tmp"));
    auto shoot = [&](const char* name) {
        QTest::qWait(700);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        ASSERT_TRUE(shot.save(dir + QStringLiteral("/viewer-%1.png").arg(QLatin1String(name))));
    };
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);
    shoot("fitted");
    v->mImgSB->trigger();
    drag(v, {-300, -200});
    shoot("actual");
    v->mImgSA->trigger();
    v->mImg2->popup(QPoint(300, 200));
    shoot("menu");
    v->mImg2->hide();
    closeViewer();
}

} // namespace
} // namespace mevotest
