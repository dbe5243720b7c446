#pragma once

// A shown main window on a 1024 x 768 screen, with helpers to open the viewer through the
// window's own commands and to drive it with keys and the mouse.

#include "preview/preview_fixture.h"
#include "viewer/frm_pic.h"
#include "viewer/viewer_controller.h"

#include <QAction>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <functional>

namespace mevotest {

class ViewerFixture : public PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        ASSERT_EQ(window().screen()->geometry().size(), QSize(1024, 768))
            << "the viewer tests expect the offscreen screen of screen-1024x768.json";
    }

    mevo::ViewerController& viewers() { return *window().viewer; }
    mevo::frmPic* viewer() { return viewers().viewer(); }

    // "全屏浏览" on the selected entry: the viewer that stays open beside the window.
    mevo::frmPic* browse() {
        window().mFBrows->trigger();
        mevo::frmPic* v = viewer();
        if (v) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(v));
        }
        return v;
    }

    // The next modal viewer opens without blocking and runs the script, which closes it.
    void nextModalViewer(std::function<void(mevo::frmPic&)> script) {
        viewers().setModalShow([script = std::move(script)](mevo::frmPic& v) {
            v.showFullScreen();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
            script(v);
        });
    }

    // Closes the viewer as Esc does and lets its deletion happen.
    void closeViewer() {
        if (mevo::frmPic* v = viewer())
            QTest::keyClick(v, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(viewer(), nullptr);
    }

    static void key(mevo::frmPic* v, Qt::Key k) { QTest::keyClick(v, k); }

    // One notch of a plain mouse wheel over the widget: +120 away from the user, as the
    // window system reports it.
    static void wheel(QWidget* w, int delta) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::sendEvent(w, &e);
    }

    static void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at,
                      Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    // A drag with the left button on the picture: the pointer goes `delta` across the screen
    // in `steps` moves. Each move is reported relative to the picture where it is then, so a
    // picture that follows the pointer sees it standing still, as a user's drag does.
    static void drag(mevo::frmPic* v, QPoint delta, int steps = 1) {
        QWidget* pic = v->Image1;
        const QPoint start = pic->pos() + QPoint(10, 10); // in the viewer
        mouse(pic, QEvent::MouseButtonPress, Qt::LeftButton, start - pic->pos(), Qt::LeftButton);
        QPoint at = start;
        for (int i = 1; i <= steps; ++i) {
            at = start + delta * i / steps;
            mouse(pic, QEvent::MouseMove, Qt::NoButton, at - pic->pos(), Qt::LeftButton);
        }
        mouse(pic, QEvent::MouseButtonRelease, Qt::LeftButton, at - pic->pos(), Qt::NoButton);
    }
};

} // namespace mevotest
