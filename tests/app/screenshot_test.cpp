#include "core/program_folder.h"
#include "picturelist/picture_list_controller.h"
#include "preview/preview_controller.h"
#include "support/app_fixture.h"
#include "support/pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

// Not a check: saves what a user sees, for a person to look at.
//   QT_QPA_PLATFORM=offscreen build/release/tests/app/app_tests
//     --gtest_also_run_disabled_tests --gtest_filter='Screenshot.*'
// writes $MEVO_SCREENSHOT (default /tmp/mevobatch-window.png).
TEST(Screenshot, DISABLED_MainWindowWithAPhotoBothWatermarksAndABorder) {
    mevotest::AppFixture f;
    QImage photo(1600, 1200, QImage::Format_RGB32);
    {
        QPainter p(&photo);
        QLinearGradient sky(0, 0, 0, 1200);
        sky.setColorAt(0, QColor(120, 170, 230));
        sky.setColorAt(1, QColor(240, 235, 220));
        p.fillRect(photo.rect(), sky);
        p.setBrush(QColor(200, 60, 40));
        p.drawEllipse(QPoint(800, 650), 380, 300);
    }
    const QString folder = f.temp.mkdir(QStringLiteral("photos"));
    mevotest::savePicture(photo, folder + QStringLiteral("/shoe.jpg"));
    const QString res = mevo::resourceFolder();
    for (const QString& name : QDir(res + QStringLiteral("/bk")).entryList(QDir::Files))
        QFile::copy(res + QStringLiteral("/bk/") + name, f.programFolder() + QStringLiteral("/bk/") + name);
    auto& w = f.window();
    f.state.MarkImagePath = res + QStringLiteral("/sy/标志-红.png"); // the load step empties it
    w.pictureList->model().appendUnique({folder + QStringLiteral("/shoe.jpg")});
    w.show();
    w.chkInfoTxt->setChecked(true); // setting a box from code runs its click handler
    w.chkInfoImg->setChecked(true);
    w.cmbBK->setCurrentIndex(1);
    w.pictureList->setCurrentRow(0);
    QTest::qWait(1500);
    const QString out = qEnvironmentVariable("MEVO_SCREENSHOT", QStringLiteral("/tmp/mevobatch-window.png"));
    ASSERT_TRUE(w.grab().save(out));
}
