/*
 * Drives the main window's run controller end to end through AppFixture. Each test fills the
 * picture list with generated PNGs, clicks the start button, lets the event loop run until the run
 * ends, then checks the written files, the info label, the recorded dialogs and the launcher.
 * RunFixture replaces the folder chooser with a scripted callback that logs each chooser purpose
 * and answers with chooserAnswer or Cancel; it also sets the job count to two. Refusal tests check
 * that nothing is written and the buttons stay as they were. Other tests cover stopping, error
 * logs, output-folder locks, uploads to a local FTP server and ticked output profiles.
 */
#include "app/frm_profiles.h"
#include "app/run_controller.h"
#include "batch/batch_run.h"
#include "batch/profile.h"
#include "core/picture_files.h"
#include "core/settings_store.h"
#include "picturelist/picture_list_controller.h"
#include "preview/preview_controller.h"
#include "support/app_fixture.h"
#include "support/ftp_server.h"
#include "support/pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using mevotest::AppFixture;

namespace {

// Shared by the run tests; the scripted chooser and the job count are set before any test body
// touches the window.
struct RunFixture : AppFixture {
    // Purpose of each chooser opening, as text and in call order; tests compare it to see which
    // follow-up command ran.
    QStringList chooserUses;
    QString chooserAnswer; // the folder the chooser closes with by OK; empty: Cancel
    RunFixture() {
        // Replaces the modal chooser and reads state.ChooserPurpose at the moment of the call, so
        // it records whatever purpose the window set just before opening it.
        window().pictureList->setChooserShow([this](mevo::frmDlg& dlg) {
            chooserUses << QString::number(state.ChooserPurpose);
            if (chooserAnswer.isEmpty()) {
                dlg.cmdCancel_Click();
            } else {
                // Navigates to the answer folder before OK, so the chooser closes with that folder
                // chosen.
                dlg.openFolder(chooserAnswer);
                dlg.cmdOK_Click();
            }
        });
        // Sets the run's job count to two for every test, whatever the machine.
        window().runs->jobs = 2;
    }
    // Writes n generated pictures named p000.png, p001.png and so on into one temp folder, then
    // adds them to the list. The zero padding keeps name order equal to creation order, so p009
    // sorts before p010.
    void addPictures(int n, QSize size = {320, 240}) {
        const QString folder = temp.mkdir(QStringLiteral("pics"));
        for (int i = 0; i < n; ++i)
            mevotest::savePicture(mevotest::quadrantImage(size.width(), size.height()),
                                  folder + QStringLiteral("/p%1.png").arg(i, 3, 10, QLatin1Char('0')));
        window().pictureList->model().appendUnique(mevo::picturesInFolder(folder));
    }
    // Runs the event loop until the run in progress has ended.
    bool waitForRunEnd(int ms = 60000) {
        // Waits until the controller reports no run and the start button is enabled again, so a
        // later click does not land on a disabled button. Returns false after ms milliseconds.
        return QTest::qWaitFor(
            [this] { return !window().runs->isRunning() && window().cmdDone->isEnabled(); }, ms);
    }
    // Lists only files directly in the output folder, sorted by name; profile subfolders and their
    // files are not included.
    QStringList outputs() const { return QDir(state.OutputDir).entryList(QDir::Files, QDir::Name); }
};

TEST(RunController, ChecksRefuseInOrderWithTheirFollowUps) {
    RunFixture f;
    auto& w = f.window();
    w.cmdDone->click(); // empty list: message, then the add-pictures chooser (purpose 1)
    // Exactly one message is shown: the follow-up is the chooser, not a second dialog.
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.dialogs.shown.last().text, QStringLiteral("没有添加要处理的图片！"));
    EXPECT_EQ(f.dialogs.shown.last().kind, QStringLiteral("error"));
    EXPECT_EQ(f.chooserUses, QStringList{QStringLiteral("1")});

    f.addPictures(1);
    // Width and height both 0 is the second check, reached only once the list is not empty.
    w.txtW->setText(QStringLiteral("0"));
    w.txtH->setText(QStringLiteral("0"));
    w.cmdDone->click();
    EXPECT_EQ(f.dialogs.shown.last().text, QStringLiteral("图片尺寸不能同时为0！"));
    // After the message, the width box holds its text selected so the user can type over it.
    EXPECT_EQ(w.txtW->selectedText(), QStringLiteral("0"));

    w.txtW->setText(QStringLiteral("00")); // compared as text: "00" passes
    // An empty output folder is the third check; its follow-up opens the chooser with purpose 0.
    f.state.OutputDir.clear();
    w.cmdDone->click();
    EXPECT_EQ(f.dialogs.shown.last().text, QStringLiteral("请设置图片输出目录！"));
    EXPECT_EQ(f.chooserUses.last(), QStringLiteral("0")); // the output folder command followed

    // With a valid output folder, an FTP address with nothing after the scheme is the fourth
    // check, reached only with the upload box ticked.
    f.state.OutputDir = f.programFolder() + QStringLiteral("/zp");
    w.chkFtp->setChecked(true);
    f.state.FtpName = QStringLiteral("ftp://");
    mevotest::RecordingDialogs& d = f.dialogs;
    bool ftpWindowShown = false;
    // Replaced so the network settings window does not block; returning 0 (QDialog::Rejected)
    // closes it unchanged.
    w.runs->showModal = [&](QDialog& dlg) {
        ftpWindowShown = dlg.objectName() == QLatin1String("frmFtp");
        return 0;
    };
    w.cmdDone->click();
    EXPECT_EQ(d.shown.last().text, QStringLiteral("网络参数还没设置或设置错误！"));
    EXPECT_TRUE(ftpWindowShown);
    // None of the four refusals starts a run or writes a file.
    EXPECT_FALSE(w.runs->isRunning());
    EXPECT_TRUE(f.outputs().isEmpty());
}

TEST(RunController, MinimiseIsOfferedPastOneHundredPictures) {
    for (const int n : {100, 101}) {
        RunFixture f;
        // Tiny 16x12 pictures keep 101 outputs quick.
        f.addPictures(n, {16, 12});
        f.window().cmdDone->click();
        ASSERT_TRUE(f.waitForRunEnd());
        const bool asked = std::any_of(f.dialogs.shown.cbegin(), f.dialogs.shown.cend(), [](const auto& s) {
            return s.text.startsWith(QStringLiteral("处理这些图片可能需要比较常的时间"));
        });
        // The question appears only above 100 pictures; in both cases the run goes ahead and
        // writes all n files.
        EXPECT_EQ(asked, n == 101) << n;
        EXPECT_EQ(f.outputs().size(), n);
    }
}

TEST(RunController, ARunWritesEveryPictureAndRestoresTheButtons) {
    RunFixture f;
    auto& w = f.window();
    f.addPictures(3);
    // With index 0 selected, the outputs end in .jpg.
    w.cmbEncode->setCurrentIndex(0);
    w.cmdDone->click();
    EXPECT_FALSE(w.cmdDone->isEnabled()); // no run inside a run
    EXPECT_TRUE(w.cmdStop->isEnabled());
    // This click must have no effect: the list below still holds exactly three files.
    w.cmdDone->click();
    ASSERT_TRUE(f.waitForRunEnd());
    // Output names are the prefix R8P_ plus a four-digit index counted from 0 in list order.
    EXPECT_EQ(f.outputs(), (QStringList{QStringLiteral("R8P_0000.jpg"), QStringLiteral("R8P_0001.jpg"),
                                        QStringLiteral("R8P_0002.jpg")}));
    EXPECT_EQ(w.cmdDone->text(), QStringLiteral("开始处理"));
    EXPECT_FALSE(w.cmdStop->isEnabled());
    EXPECT_EQ(w.lInfo->text(), QStringLiteral("【提示】处理完毕！图片已保存到输出目录。"));
    ASSERT_EQ(f.launcher.opened.size(), 1); // bAutoODir: the output folder in the file manager
    EXPECT_EQ(f.launcher.opened[0].toLocalFile(), f.state.OutputDir);
    // The header text held in state is used up by the first run, even a run with no errors to log.
    EXPECT_TRUE(f.state.ErrorLogText.isEmpty());
}

// The window's error log: only the first run after the start carries the header line, and a
// picture the preview could not show leaves no line in it.
TEST(RunController, ErrorLogsOfConsecutiveRuns) {
    RunFixture f;
    auto& w = f.window();
    f.addPictures(2);
    // A file with a .jpg name but text content fails to decode and yields error code 3.
    const QString bad = f.temp.write(QStringLiteral("bad.jpg"), "not a picture");
    w.pictureList->model().appendUnique({bad});
    const QString log = f.state.OutputDir + QStringLiteral("/ErrorLog.txt");
    // Each failing picture adds its path, the message and CRLF; the log file ends with one more
    // CRLF.
    const QString line = bad + QStringLiteral("在处理图片时发生错误:(错误代码:3)不是可识别的图片格式。\r\n");
    auto readLog = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    w.cmdDone->click();
    ASSERT_TRUE(f.waitForRunEnd());
    // First run: header, one line, closing CRLF.
    EXPECT_EQ(readLog(), QStringLiteral("在本次操作过程中产生下列错误,敬请检查相关图片:\r\n") + line +
                             QStringLiteral("\r\n"));
    w.cmdDone->click();
    ASSERT_TRUE(f.waitForRunEnd());
    // Second run: no header, because the first run emptied the state's header text.
    EXPECT_EQ(readLog(), line + QStringLiteral("\r\n"));

    // The preview meets the damaged picture; once it is off the list, a run is clean.
    QFile::remove(log);
    // Dialog count before the preview, so showing the damaged picture can be checked to add no
    // dialog.
    const qsizetype questions = f.dialogs.shown.size();
    // Row 2 is the damaged file, appended after the two good pictures.
    w.pictureList->setCurrentRow(2);
    // Waits for the preview to finish with the damaged picture before deleting it, so no load is
    // left pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.preview->isIdle(); }, 20000));
    w.pictureList->deleteSelected();
    ASSERT_EQ(w.pictureList->count(), 2);
    w.cmdDone->click();
    ASSERT_TRUE(f.waitForRunEnd());
    EXPECT_EQ(w.lInfo->text(), QStringLiteral("【提示】处理完毕！图片已保存到输出目录。"));
    // With only good pictures, no log file is written at all.
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(f.dialogs.shown.size(), questions);
}

// Another run (a mevobatch-cli, say) writing into the output folder: the window says so and
// starts nothing.
TEST(RunController, AFolderInUseByAnotherRunIsRefused) {
    RunFixture f;
    auto& w = f.window();
    f.addPictures(2);
    // Takes the same lock file a run takes in the output folder, as a separate process would.
    QLockFile other(f.state.OutputDir + QLatin1Char('/') + mevo::BatchRun::kLockFileName);
    ASSERT_TRUE(other.tryLock(0));
    w.cmdDone->click();
    ASSERT_FALSE(f.dialogs.shown.isEmpty());
    EXPECT_TRUE(f.dialogs.shown.last().text.startsWith(QStringLiteral("输出目录正被另一个处理任务使用")));
    // Refused before the buttons switch: start stays enabled and stop stays disabled.
    EXPECT_TRUE(w.cmdDone->isEnabled());
    EXPECT_FALSE(w.cmdStop->isEnabled());
    EXPECT_TRUE(f.outputs().isEmpty());
    // Once the lock is released, the same click starts a normal run, so the refusal left no lock
    // of its own behind.
    other.unlock();
    w.cmdDone->click();
    ASSERT_TRUE(f.waitForRunEnd());
    EXPECT_EQ(f.outputs().size(), 2);
}

TEST(RunController, StopEndsTheRunAfterThePictureInProgress) {
    RunFixture f;
    auto& w = f.window();
    // Twenty 1600x1200 pictures make the run long enough to stop partway.
    f.addPictures(20, {1600, 1200});
    w.txtW->setText(QStringLiteral("1600"));
    w.cmdDone->click();
    // Waits until at least one picture is done, so Stop comes mid-run rather than before the first
    // output.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.runs->run() && w.runs->run()->done() >= 1; }, 60000));
    w.cmdStop->click();
    // The stop button is disabled at once, so a second click cannot be queued.
    EXPECT_FALSE(w.cmdStop->isEnabled()) << "one click is enough";
    ASSERT_TRUE(f.waitForRunEnd());
    const int written = int(f.outputs().size());
    EXPECT_GE(written, 1);
    EXPECT_LT(written, 20);
    // Outputs are numbered without gaps: with 5 files written, the last is R8P_0004.jpg.
    EXPECT_EQ(f.outputs().last(), QStringLiteral("R8P_%1.jpg").arg(written - 1, 4, 10, QLatin1Char('0')));
}

TEST(RunController, SizeAndRenameBoxes) {
    RunFixture f;
    auto& w = f.window();
    // Shown so that mouse clicks reach the boxes and focus changes run their handlers.
    w.show();
    w.txtW->setText(QStringLiteral("800"));
    // Entering the height box after a width is typed resets the width to 0, and the height box
    // selects all its text; the reverse holds below.
    QTest::mouseClick(w.txtH, Qt::LeftButton);
    EXPECT_EQ(w.txtW->text(), QStringLiteral("0"));
    EXPECT_EQ(w.txtH->selectedText(), w.txtH->text());
    w.txtH->setText(QStringLiteral("450"));
    QTest::mouseClick(w.txtW, Qt::LeftButton);
    EXPECT_EQ(w.txtH->text(), QStringLiteral("0"));

    // The first click disables both size boxes, and the second enables them again.
    QTest::mouseClick(w.chkResize, Qt::LeftButton);
    EXPECT_FALSE(w.txtW->isEnabled());
    EXPECT_FALSE(w.txtH->isEnabled());
    QTest::mouseClick(w.chkResize, Qt::LeftButton);
    EXPECT_TRUE(w.txtW->isEnabled());

    QTest::mouseClick(w.chkRM, Qt::LeftButton);
    EXPECT_FALSE(w.txtFileName->isEnabled());
    QTest::mouseClick(w.chkRM, Qt::LeftButton);
    // The prefix follows the box's text on each change, including a change to empty.
    w.txtFileName->setText(QString());
    EXPECT_TRUE(f.state.NamePrefix.isEmpty());
    w.txtFileName->setText(QStringLiteral("shoe_"));
    EXPECT_EQ(f.state.NamePrefix, QStringLiteral("shoe_"));
}

TEST(RunController, OutputFolderCommandShortensLongFolders) {
    RunFixture f;
    auto& w = f.window();
    const QString shortDir = f.temp.mkdir(QStringLiteral("o"));
    f.chooserAnswer = shortDir;
    // The button and the menu entry both run the same chooser command.
    w.cmdODir->click();
    EXPECT_EQ(f.state.OutputDir, shortDir);
    const QString longDir = f.temp.mkdir(QStringLiteral("a-rather-long-folder-name/for-the-results"));
    f.chooserAnswer = longDir;
    w.mTODir->trigger();
    EXPECT_EQ(f.state.OutputDir, longDir);
    // The label keeps the first 3 and the last 17 characters joined by "..."; for this path,
    // right(17) is "e/for-the-results".
    EXPECT_EQ(w.lOut->text(),
              QStringLiteral("| 输出:") + longDir.left(3) + QStringLiteral("...") + longDir.right(17));
    f.chooserAnswer.clear(); // cancelled: nothing changes
    w.cmdODir->click();
    EXPECT_EQ(f.state.OutputDir, longDir);
}

TEST(RunController, MenuLinksGoThroughTheLauncher) {
    RunFixture f;
    auto& w = f.window();
    // Web links go to the launcher, which only records them here.
    w.mNTaoBao->trigger();
    w.mHWeb->trigger();
    ASSERT_EQ(f.launcher.opened.size(), 2);
    EXPECT_TRUE(f.launcher.opened[0].host().contains(QStringLiteral("taobao")));
    w.mNMySpace->trigger(); // Orbisk beside the program: missing in the test folder
    // A missing helper program ends in an error message instead of a launch.
    EXPECT_EQ(f.dialogs.shown.last().text, QStringLiteral("加载程序过程中发生错误！"));
}

TEST(RunController, AnUploadRunPublishesEveryPictureAtItsAddress) {
    RunFixture f;
    // Serves uploaded files over HTTP as well, so each published address can be fetched back.
    mevotest::FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    auto& w = f.window();
    f.addPictures(3);
    f.state.FtpName = server.ftpAddress();
    f.state.FtpUser = server.user();
    f.state.FtpPSW = server.password();
    f.state.WebRootDir = QStringLiteral("wwwroot/");
    f.state.UploadFolder = server.accountFolder();
    f.state.HttpBase = server.httpBase();
    w.chkFtp->setChecked(true);
    w.cmdDone->click();
    ASSERT_TRUE(f.waitForRunEnd());
    EXPECT_EQ(w.lInfo->text(), QStringLiteral("【提示】处理完毕！图片已保存到输出目录并上传到网络。"));

    QFile page(f.state.OutputDir + QStringLiteral("/PicURL.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    QStringList addresses;
    // Picks each http address out of the page's src attributes, quoted or not.
    const QRegularExpression src(QStringLiteral("src=\"?(http://[^\" >]+)"));
    for (auto it = src.globalMatch(html); it.hasNext();)
        addresses << it.next().captured(1);
    ASSERT_EQ(addresses.size(), 3) << html.toStdString();
    // Addresses follow output order, so the i-th address must return the same bytes as
    // R8P_000i.jpg.
    for (int i = 0; i < 3; ++i) {
        QFile saved(f.state.OutputDir + QStringLiteral("/R8P_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const mevotest::HttpReply reply = mevotest::httpGet(addresses[i]);
        EXPECT_EQ(reply.status, 200) << addresses[i].toStdString();
        EXPECT_EQ(reply.body, saved.readAll()) << addresses[i].toStdString();
    }
    // The page is opened in the browser (bAutoURL) besides the output folder.
    EXPECT_TRUE(std::any_of(f.launcher.opened.cbegin(), f.launcher.opened.cend(),
                            [](const QUrl& u) { return u.path().endsWith(QStringLiteral("PicURL.htm")); }));
}

} // namespace

namespace {

// Profiles ticked in "输出方案": every picture once per profile, each profile into a folder of
// its name, the pictures' subfolders kept; an output that breaks its profile's rule is
// counted in the message and the report is offered and opened.
TEST(RunController, TickedProfilesEachWriteIntoTheirFolderAndTheReportIsOffered) {
    RunFixture f;
    auto& w = f.window();
    mevo::Profile big;
    // Width 200 with free height, while the rule asks for at least 300x100; both outputs of this
    // profile fail it, which gives the count of 2 checked below.
    big.size = mevo::TargetSize{200, 0};
    big.output.rules.minSize = QSize(300, 100);
    mevo::Profile small;
    small.size = mevo::TargetSize{100, 0};
    // {name} takes the source's base name, so a.png becomes a_小.jpg.
    small.output.nameTemplate = QStringLiteral("{name}_小");
    // saveProfile returns an empty string on success.
    ASSERT_EQ(mevo::saveProfile(w.profilesFolder(), QStringLiteral("大图"), big, false), QString());
    ASSERT_EQ(mevo::saveProfile(w.profilesFolder(), QStringLiteral("小图"), small, false), QString());

    const QString root = f.temp.mkdir(QStringLiteral("shop"));
    f.temp.mkdir(QStringLiteral("shop/鞋"));
    mevotest::savePicture(mevotest::quadrantImage(320, 240), root + QStringLiteral("/a.png"));
    mevotest::savePicture(mevotest::quadrantImage(320, 240), root + QStringLiteral("/鞋/b.png"));
    // Adds a.png from the root and b.png from the subfolder 鞋, so the outputs can repeat that
    // subfolder under each profile folder.
    w.pictureList->model().appendFolderPictures(mevo::picturesInFolderTree(root));

    {
        // The checks after this block see the settings once the dialog is gone.
        mevo::frmProfiles d(w.profilesContext(), &w);
        ASSERT_EQ(d.lstProfiles->count(), 2);
        for (int i = 0; i < 2; ++i)
            d.lstProfiles->item(i)->setCheckState(Qt::Checked);
    }
    // Ticked profiles are stored joined by slashes, in list order.
    EXPECT_EQ(f.settings.text(mevo::Setting::sRunProfiles), QStringLiteral("大图/小图"));
    EXPECT_TRUE(w.cmdDone->toolTip().contains(QStringLiteral("大图、小图")))
        << w.cmdDone->toolTip().toStdString();

    // Queued answer to the question that offers the report after the run.
    f.dialogs.questionAnswers.enqueue(true); // open the report
    w.cmdDone->click();
    ASSERT_TRUE(f.waitForRunEnd());
    const QString out = f.state.OutputDir;
    // 大图 keeps the R8P_ numbering across subfolders (0000 for a, 0001 for b), while 小图 uses its
    // name template.
    for (const QString& file : {QStringLiteral("大图/R8P_0000.jpg"), QStringLiteral("大图/鞋/R8P_0001.jpg"),
                                QStringLiteral("小图/a_小.jpg"), QStringLiteral("小图/鞋/b_小.jpg")})
        EXPECT_TRUE(QFile::exists(out + QLatin1Char('/') + file)) << file.toStdString();
    // 320x240 scaled to width 100 with height 0.
    EXPECT_EQ(QImage(out + QStringLiteral("/小图/a_小.jpg")).width(), 100);
    EXPECT_TRUE(f.outputs().contains(QStringLiteral("核对报告.htm")));
    EXPECT_TRUE(w.lInfo->text().contains(QStringLiteral("其中2张图片不符合方案的要求")))
        << w.lInfo->text().toStdString();
    ASSERT_FALSE(f.launcher.opened.isEmpty());
    EXPECT_EQ(f.launcher.opened.last().toLocalFile(), out + QStringLiteral("/核对报告.htm"));

    // A ticked profile that is gone stops the run before it starts, and says which.
    QFile::remove(mevo::profileFilePath(w.profilesFolder(), QStringLiteral("小图")));
    f.dialogs.shown.clear();
    w.cmdDone->click();
    // The missing profile is caught before any run starts.
    EXPECT_FALSE(w.runs->isRunning());
    ASSERT_FALSE(f.dialogs.shown.isEmpty());
    EXPECT_TRUE(f.dialogs.shown.last().text.contains(QStringLiteral("输出方案“小图”不能使用")));
}

} // namespace
