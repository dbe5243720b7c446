// The profiles window: the main window's settings saved as a profile and loaded again, the
// questions before a profile is replaced or deleted, and a hand-edited file with a typo.

#include "../batch/qstring_print.h"

#include "app/frm_output.h"
#include "app/frm_profiles.h"
#include "batch/profile.h"
#include "core/settings_store.h"
#include "preview/preview_controller.h"
#include "support/app_fixture.h"
#include "support/pictures.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using mevotest::AppFixture;

namespace {

using namespace mevo;

// Gives each test a fresh application fixture, plus a border picture and a mark picture written
// into the program folder's bk and sy folders. This way the border list and the profile paths have
// real files to name.
class ProfilesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        border = f.programFolder() + QStringLiteral("/bk/红色相框.png");
        mark = f.programFolder() + QStringLiteral("/sy/标志.png");
        ASSERT_TRUE(mevotest::savePicture(mevotest::solidImage(60, 60, Qt::red), border));
        ASSERT_TRUE(mevotest::savePicture(mevotest::solidImage(20, 10, Qt::blue), mark));
    }

    frmMain& w() { return f.window(); }

    frmProfiles* profilesWindow() {
        // Each call builds a new profiles window on the main window's profiles context and
        // replaces the one held before, which is then destroyed.
        dlg = std::make_unique<frmProfiles>(w().profilesContext(), &w());
        return dlg.get();
    }

    // Fails the test unless exactly one entry has this exact name, then makes that entry current.
    void select(frmProfiles& d, const QString& name) {
        const auto items = d.lstProfiles->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        d.lstProfiles->setCurrentItem(items.first());
    }

    // Sets every control and value a profile holds away from the window's first settings, the
    // way the user sets them, and returns the profile they make.
    Profile setEverything() {
        frmMain& m = w();
        AppState& s = f.state;
        // A click flips resize from its first state, which the profile below records as false;
        // chkRM is flipped the same way for renaming.
        m.chkResize->click();
        m.txtW->setText(QStringLiteral("800"));
        m.txtH->setText(QStringLiteral("750"));
        s.ColorMode = 8;
        s.AdjustAmount = -150;
        s.BlurAmount = 3;
        s.RotateMode = 5;
        // Selects the entry whose data is the border file written in SetUp, so that file must be
        // in the list.
        m.cmbBK->setCurrentIndex(m.cmbBK->findData(border));
        s.TextMarkStyle = {QStringLiteral("包邮 热卖"), 14, 0x00336699, QStringLiteral("Noto Sans CJK SC")};
        m.chkInfoTxt->setChecked(true);
        m.cmbPos->setCurrentIndex(5);
        // A third has no short decimal form, so an equal profile after loading shows that the
        // stored text gives back the same number.
        s.TextMarkX = 1.0 / 3.0;
        s.TextMarkY = 0.75;
        s.MarkImagePath = mark;
        m.chkInfoImg->setChecked(true);
        m.cmbPosImg->setCurrentIndex(2);
        s.ImageMarkX = 0.125;
        s.ImageMarkY = 0.5;
        {
            // The output settings are set through their own window and OK, as a user would, which
            // also writes them to the settings file.
            frmOutput out(m.outputSettings, f.settings);
            out.cmbFit->setCurrentIndex(int(FitMode::Canvas));
            out.txtCanvas->setText(QStringLiteral("#F0F1F2"));
            out.chkNoEnlarge->setChecked(true);
            out.spnMarkWidth->setValue(12);
            out.cmbFormat->setCurrentIndex(4); // PNG
            out.spnMaxKb->setValue(480);
            out.spnMinQuality->setValue(55);
            out.cmbMetadata->setCurrentIndex(int(MetadataMode::KeepGps));
            out.cmbSharpen->setCurrentIndex(int(Sharpen::Strong));
            out.txtNameTemplate->setText(QStringLiteral("{sku}_{n:2}"));
            out.chkRuleMin->setChecked(true);
            out.spnRuleMinW->setValue(800);
            out.spnRuleMinH->setValue(700);
            out.chkRuleMax->setChecked(true);
            out.spnRuleMaxW->setValue(2000);
            out.spnRuleMaxH->setValue(1900);
            out.chkRuleSquare->setChecked(true);
            out.spnRuleMaxKb->setValue(500);
            // Rule format boxes are not numbered like the format list: box 0 is JPG and box 3 is
            // PNG, as the expected formats below show, while list entry 4 is PNG.
            out.chkRuleFormat[0]->setChecked(true);
            out.chkRuleFormat[3]->setChecked(true);
            out.chkRuleWhite->setChecked(true);
            out.cmdOK->click();
        }
        // Entry 1 of the encoding list is BMP, recorded as the profile's listed format.
        m.cmbEncode->setCurrentIndex(1);
        s.iJPGQ = 77;
        m.chkRM->click();
        m.txtFileName->setText(QStringLiteral("店_"));

        // The profile these settings must make, built field by field so the tests can compare
        // against it.
        Profile p;
        p.resize = false;
        p.size = TargetSize{800, 750};
        p.colorMode = 8;
        p.adjustAmount = -150;
        p.blurAmount = 3;
        p.rotateMode = 5;
        p.borderPath = border;
        p.textMarkOn = true;
        p.textMark = {QStringLiteral("包邮 热卖"), 14, 0x00336699, QStringLiteral("Noto Sans CJK SC")};
        p.textPosition = 5;
        p.textX = 1.0 / 3.0;
        p.textY = 0.75;
        p.imageMarkOn = true;
        p.markPath = mark;
        p.imagePosition = 2;
        p.markX = 0.125;
        p.markY = 0.5;
        p.output.fit = FitMode::Canvas;
        p.output.canvasColor = 0xFFF0F1F2;
        p.output.noEnlarge = true;
        p.output.markWidthPercent = 12;
        p.output.format = OutputFormat::Png;
        p.output.maxKb = 480;
        p.output.minQuality = 55;
        p.output.metadata = MetadataMode::KeepGps;
        p.output.sharpen = Sharpen::Strong;
        p.output.nameTemplate = QStringLiteral("{sku}_{n:2}");
        p.output.rules.minSize = QSize(800, 700);
        p.output.rules.maxSize = QSize(2000, 1900);
        p.output.rules.square = true;
        p.output.rules.maxKb = 500;
        p.output.rules.formats = {OutputFormat::Jpg, OutputFormat::Png};
        p.output.rules.whiteBackground = true;
        p.listed = OutputFormat::Bmp;
        p.quality = 77;
        p.renameOn = false;
        p.prefix = QStringLiteral("店_");
        return p;
    }

    AppFixture f;
    QString border;
    QString mark;
    std::unique_ptr<frmProfiles> dlg;
};

TEST_F(ProfilesWindow, SavedAndLoadedAgainEveryControlComesBack) {
    ASSERT_EQ(w().mTProfiles->text(), QStringLiteral("输出方案…"));
    ASSERT_TRUE(w().mT->actions().contains(w().mTProfiles));
    const Profile expected = setEverything();
    // Before anything is saved, the window's own profile must already match, setting by setting,
    // so a later mismatch points at saving or loading.
    const Profile first = w().currentProfile();
    for (const Setting s : profileSettings())
        ASSERT_EQ(profileValueText(first, s), profileValueText(expected, s)) << settingKey(s).toStdString();

    frmProfiles& d = *profilesWindow();
    EXPECT_EQ(d.lstProfiles->count(), 0);
    // The name comes through the input dialog with blanks at both ends, which saving trims.
    f.dialogs.inputAnswers.enqueue(QStringLiteral("  全部设置 "));
    d.cmdSave->click();
    EXPECT_EQ(d.selectedName(), QStringLiteral("全部设置")) << "blanks at the ends go";
    EXPECT_TRUE(QFile::exists(w().profilesFolder() + QStringLiteral("/全部设置.ini")));
    // The summary for the selected profile shows its name template.
    EXPECT_TRUE(d.lblSummary->text().contains(QStringLiteral("{sku}_{n:2}")));

    // Everything back to the window's first settings, then the profile loaded.
    EXPECT_TRUE(w().applyProfile(Profile{}).isEmpty());
    EXPECT_EQ(w().cmbBK->currentIndex(), 0);
    EXPECT_FALSE(w().chkInfoTxt->isChecked());
    // Dialogs are cleared so that only those shown by the load are checked.
    f.dialogs.shown.clear();
    d.cmdLoad->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.shown.first().text.toStdString();

    const Profile loaded = w().currentProfile();
    for (const Setting s : profileSettings())
        EXPECT_EQ(profileValueText(loaded, s), profileValueText(expected, s)) << settingKey(s).toStdString();
    // Besides the per-setting texts, the whole profiles must compare equal.
    EXPECT_EQ(loaded, expected);
    // The controls that show them, and the settings their own dialogs store.
    EXPECT_FALSE(w().txtW->isEnabled());
    EXPECT_FALSE(w().txtFileName->isEnabled());
    EXPECT_EQ(w().cmbBK->currentText(), QStringLiteral("红色相框"));
    EXPECT_EQ(w().cmbEncode->currentText(), QStringLiteral("BMP"));
    EXPECT_TRUE(w().cmbPos->isEnabled());
    EXPECT_TRUE(w().cmbPosImg->isEnabled());
    EXPECT_EQ(w().lTxt->text(), QStringLiteral("| 水印文字:包邮 热卖"));
    EXPECT_EQ(w().lSY->text(), QStringLiteral("| 图片水印:已指定"));
    // The rotate and colour menus tick the entries for modes 5 and 8.
    EXPECT_TRUE(w().mPRT[5]->isChecked());
    EXPECT_TRUE(w().mPCR[8]->isChecked());
    EXPECT_TRUE(w().mOptMH->isChecked());
    // Loading also writes the output, text and quality settings to the settings file.
    EXPECT_EQ(readOutputSettings(f.settings), expected.output);
    EXPECT_EQ(f.settings.text(Setting::sText), QStringLiteral("包邮 热卖"));
    EXPECT_EQ(f.settings.whole(Setting::iJPGQ), 77);
}

TEST_F(ProfilesWindow, ReplacingAndDeletingAskFirstAndBadNamesAreRefused) {
    frmProfiles& d = *profilesWindow();
    f.dialogs.inputAnswers.enqueue(QStringLiteral("主图"));
    d.cmdSave->click();
    // Saving names the file after the profile, in the profiles folder.
    const QString file = w().profilesFolder() + QStringLiteral("/主图.ini");
    const QByteArray before = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    // Saving over it: No keeps the old file.
    w().txtW->setText(QStringLiteral("750"));
    f.dialogs.inputAnswers.enqueue(QStringLiteral("主图"));
    // The answer to the replace question is No.
    f.dialogs.questionAnswers.enqueue(false);
    d.cmdSave->click();
    ASSERT_EQ(f.dialogs.shown.last().kind, QStringLiteral("question"));
    EXPECT_TRUE(f.dialogs.shown.last().text.contains(QStringLiteral("主图")));
    // The file still holds the first save, whose size compares equal to a default TargetSize.
    EXPECT_EQ(loadProfile(w().profilesFolder(), QStringLiteral("主图")).profile.size, TargetSize{});
    // Yes replaces it.
    f.dialogs.inputAnswers.enqueue(QStringLiteral("主图"));
    f.dialogs.questionAnswers.enqueue(true);
    d.cmdSave->click();
    // Yes replaces the file, and the new width of 750 is read back with a height of 0.
    EXPECT_EQ(loadProfile(w().profilesFolder(), QStringLiteral("主图")).profile.size, (TargetSize{750, 0}));

    // Names that lead elsewhere are refused with the reason; nothing is written.
    for (const char* bad : {"../主图", "a/b", ".."}) {
        f.dialogs.inputAnswers.enqueue(QString::fromUtf8(bad));
        d.cmdSave->click();
        EXPECT_EQ(f.dialogs.shown.last().kind, QStringLiteral("error")) << bad;
    }
    // Only the one saved file is in the folder, hidden entries included, so no bad name wrote
    // anything there.
    EXPECT_EQ(QDir(w().profilesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("主图.ini")});
    // No stray file appeared under the temp folder's config folder either.
    EXPECT_FALSE(QFile::exists(f.temp.file(QStringLiteral("config/主图.ini"))));

    // Rename with F2; Delete asks, and No keeps it.
    select(d, QStringLiteral("主图"));
    f.dialogs.inputAnswers.enqueue(QStringLiteral("主图 800"));
    // F2 on the list renames the selected profile through the input dialog, and the renamed entry
    // stays selected.
    QTest::keyClick(d.lstProfiles, Qt::Key_F2);
    EXPECT_EQ(profileNames(w().profilesFolder()), QStringList{QStringLiteral("主图 800")});
    EXPECT_EQ(d.selectedName(), QStringLiteral("主图 800"));
    f.dialogs.questionAnswers.enqueue(false);
    // The Delete key asks the same question as the button, and No keeps the entry.
    QTest::keyClick(d.lstProfiles, Qt::Key_Delete);
    EXPECT_EQ(d.lstProfiles->count(), 1);
    f.dialogs.questionAnswers.enqueue(true);
    d.cmdDelete->click();
    EXPECT_EQ(d.lstProfiles->count(), 0);
    EXPECT_TRUE(profileNames(w().profilesFolder()).isEmpty());
    // With no profile left, nothing is selected, so Load and Delete are disabled.
    EXPECT_FALSE(d.cmdLoad->isEnabled());
    EXPECT_FALSE(d.cmdDelete->isEnabled());
}

// A file edited by hand: the key with a typo and a border that is not there are named, the
// rest is loaded.
TEST_F(ProfilesWindow, AHandEditedFileLoadsWhatItCanAndSaysWhatItSkipped) {
    const QString folder = w().profilesFolder();
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/详情图.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file has a comment line, the misspelt key iHieght, and a border path relative to the
    // program folder that does not exist. It also spreads keys over three sections.
    file.write("; 详情页\n[Job]\niWidth=750\niHieght=300\nsBorder=bk/没有这个.png\nbTextMark=1\n"
               "[Options]\nsText=新品\n[Output]\niMaxKB=300\n");
    file.close();

    frmProfiles& d = *profilesWindow();
    select(d, QStringLiteral("详情图"));
    d.cmdLoad->click();
    // Loading shows exactly one information message naming the bad key, the file, and the border's
    // full path resolved against the program folder.
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    const QString said = f.dialogs.shown.first().text;
    EXPECT_EQ(f.dialogs.shown.first().kind, QStringLiteral("information"));
    EXPECT_TRUE(said.contains(QStringLiteral("iHieght"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("详情图.ini"))) << said.toStdString();
    EXPECT_TRUE(said.contains(f.programFolder() + QStringLiteral("/bk/没有这个.png"))) << said.toStdString();
    EXPECT_EQ(w().txtW->text(), QStringLiteral("750"));
    // The height key was skipped, so the height shows 0.
    EXPECT_EQ(w().txtH->text(), QStringLiteral("0"));
    // The missing border leaves the first border entry selected and the border path empty.
    EXPECT_EQ(w().cmbBK->currentIndex(), 0);
    EXPECT_TRUE(f.state.BorderImagePath.isEmpty());
    // Keys from the other sections still load: the text mark is on with its text, and the size
    // limit is 300.
    EXPECT_TRUE(w().chkInfoTxt->isChecked());
    EXPECT_EQ(w().lTxt->text(), QStringLiteral("| 水印文字:新品"));
    EXPECT_EQ(w().outputSettings.maxKb, 300);
}

// The output settings window keeps the name template and the rules; a template with an
// unknown field cannot be confirmed.
TEST_F(ProfilesWindow, OutputSettingsTakeTheTemplateAndTheRules) {
    OutputSettings kept;
    frmOutput out(kept, f.settings);
    out.txtNameTemplate->setText(QStringLiteral("{sku}_{nr}"));
    // A template with the unknown field {nr} disables OK and names that field in the problem
    // label; a known template enables OK again.
    EXPECT_FALSE(out.cmdOK->isEnabled());
    EXPECT_TRUE(out.lblTemplateProblem->text().contains(QStringLiteral("{nr}")));
    out.txtNameTemplate->setText(QStringLiteral("{sku}_{n:3}"));
    EXPECT_TRUE(out.cmdOK->isEnabled());
    // The minimum-size boxes stay disabled until their rule is ticked.
    EXPECT_FALSE(out.spnRuleMinW->isEnabled());
    out.chkRuleMin->click();
    EXPECT_TRUE(out.spnRuleMinW->isEnabled());
    out.spnRuleMinW->setValue(800);
    out.spnRuleMinH->setValue(800);
    // Rule box 2 is WebP.
    out.chkRuleFormat[2]->setChecked(true);
    out.cmdOK->click();
    EXPECT_EQ(kept.nameTemplate, QStringLiteral("{sku}_{n:3}"));
    EXPECT_EQ(kept.rules.minSize, QSize(800, 800));
    // The maximum-size rule was never ticked, so it stays unset.
    EXPECT_FALSE(kept.rules.maxSize);
    EXPECT_EQ(kept.rules.formats, QList<OutputFormat>{OutputFormat::Webp});
    // OK also stored the template and the rules in the settings file.
    EXPECT_EQ(readOutputSettings(f.settings), kept);
}

} // namespace
