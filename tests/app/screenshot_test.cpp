/*
 * Two disabled tests that render the application offscreen and save PNG files for a person to
 * inspect; they assert only that each save succeeds. The first draws a picture, copies the bundled
 * border pictures into the fixture's program folder, ticks both watermark boxes, chooses a border
 * and previews the picture. The second grabs the main window under every skin entry and then each
 * dialog once. Short waits before each grab let painting and folder listings settle.
 */
#include "app/frm_ftp.h"
#include "app/frm_option.h"
#include "app/frm_output.h"
#include "app/frm_profiles.h"
#include "batch/profile.h"
#include "core/program_folder.h"
#include "picturelist/frm_dlg.h"
#include "picturelist/picture_list_controller.h"
#include "preview/frm_txt_set.h"
#include "preview/preview_controller.h"
#include "support/app_fixture.h"
#include "support/pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

// Not a check: saves what a user sees, for a person to look at.
//   QT_QPA_PLATFORM=offscreen build/release/tests/app/app_tests
//     --gtest_also_run_disabled_tests --gtest_filter='Screenshot.*'
// writes $MEVO_SCREENSHOT (default /tmp/mevobatch-window.png).
TEST(Screenshot, DISABLED_MainWindowWithAPhotoBothWatermarksAndABorder) {
    mevotest::AppFixture f;
    // A vertical gradient and an ellipse give varied colours for the watermarks and the border to
    // show against.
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
    // Copies each border picture from the resource folder into the program folder's bk, so the
    // border box has entries to choose from.
    for (const QString& name : QDir(res + QStringLiteral("/bk")).entryList(QDir::Files))
        QFile::copy(res + QStringLiteral("/bk/") + name, f.programFolder() + QStringLiteral("/bk/") + name);
    auto& w = f.window();
    f.state.MarkImagePath = res + QStringLiteral("/sy/标志-红.png"); // the load step empties it
    w.pictureList->model().appendUnique({folder + QStringLiteral("/shoe.jpg")});
    w.show();
    // Both watermark boxes are ticked, so the preview draws text and picture marks together.
    w.chkInfoTxt->setChecked(true); // setting a box from code runs its click handler
    w.chkInfoImg->setChecked(true);
    w.cmbBK->setCurrentIndex(1);
    w.pictureList->setCurrentRow(0);
    // Gives the preview 1.5 seconds to load and draw the picture before the grab.
    QTest::qWait(1500);
    const QString out = qEnvironmentVariable("MEVO_SCREENSHOT", QStringLiteral("/tmp/mevobatch-window.png"));
    ASSERT_TRUE(w.grab().save(out));
}

// The main window in each of the seven skins and every dialog once, as PNG files in
// $MEVO_SCREENSHOT_DIR (default /tmp/mevobatch-looks), for a person to look at.
TEST(Screenshot, DISABLED_EverySkinAndDialog) {
    mevotest::AppFixture f;
    const QString dir = qEnvironmentVariable("MEVO_SCREENSHOT_DIR", QStringLiteral("/tmp/mevobatch-looks"));
    QDir().mkpath(dir);
    auto& w = f.window();
    w.show();
    QTest::qWait(200);
    // mSkin maps a key to its menu action; the key goes into the file name.
    for (auto it = w.mSkin.begin(); it != w.mSkin.end(); ++it) {
        it.value()->trigger();
        QTest::qWait(100);
        ASSERT_TRUE(w.grab().save(dir + QStringLiteral("/main-skin%1.png").arg(it.key())));
    }
    mevo::frmOption options(f.state, f.settings);
    options.show();
    QTest::qWait(100);
    ASSERT_TRUE(options.grab().save(dir + QStringLiteral("/options.png")));
    mevo::frmOutput output(w.outputSettings, f.settings);
    output.show();
    QTest::qWait(100);
    ASSERT_TRUE(output.grab().save(dir + QStringLiteral("/output.png")));
    // Network settings context with empty callbacks: reading a setting gives empty text and the
    // async lookup never answers, which is enough for the window to draw.
    mevo::FtpSettingsContext fc{f.state,
                                f.dialogs,
                                [](mevo::Setting) { return QString(); },
                                {},
                                [](QObject*, std::function<void(std::optional<QString>)>) {},
                                {},
                                {},
                                {},
                                {},
                                nullptr};
    mevo::frmFtp ftp(fc);
    ftp.show();
    ftp.optUser->click();
    QTest::qWait(100);
    ASSERT_TRUE(ftp.grab().save(dir + QStringLiteral("/network.png")));
    mevo::frmTxtSet text(f.state, f.seams(), {}, nullptr);
    text.show();
    QTest::qWait(100);
    ASSERT_TRUE(text.grab().save(dir + QStringLiteral("/text.png")));
    // Set before the chooser is built, which reads it from state.
    f.state.BrowseDir = QDir::homePath();
    mevo::frmDlg chooser(f.state, {});
    chooser.openFolder(f.temp.path());
    chooser.show();
    // A longer wait so the folder listing can fill in before the grab.
    QTest::qWait(1500);
    ASSERT_TRUE(chooser.grab().save(dir + QStringLiteral("/chooser.png")));

    // Adding a folder: the box for its subfolders shows.
    f.state.ChooserPurpose = 0;
    mevo::frmDlg folders(f.state, {});
    folders.openFolder(f.temp.path());
    // The subfolder box is shown directly before the window opens, so the grab includes it.
    folders.chkSubFolders->show();
    folders.show();
    QTest::qWait(1500);
    ASSERT_TRUE(folders.grab().save(dir + QStringLiteral("/chooser-folder.png")));

    // The shipped examples, one of them ticked for runs.
    mevo::installExampleProfiles(w.profilesFolder(), mevo::exampleProfileFolder());
    mevo::frmProfiles profiles(w.profilesContext(), &w);
    profiles.lstProfiles->item(0)->setCheckState(Qt::Checked);
    profiles.show();
    QTest::qWait(100);
    ASSERT_TRUE(profiles.grab().save(dir + QStringLiteral("/profiles.png")));
}
