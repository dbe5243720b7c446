/*
 * Tests the options dialog. It shows seven application-state values on two sliders with number
 * labels and five check boxes. On OK it copies them back into the state and the settings file,
 * while Cancel leaves both alone. The slider ranges clamp out-of-range values, and a label follows
 * its slider only once a change is complete.
 */
#include "app/frm_option.h"
#include "core/app_state.h"
#include "core/settings_store.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives each test a fresh temporary settings file and a state with known values, so a written key
// can be told from one never written.
struct OptionsFixture {
    mevotest::TempDir temp;
    mevo::SettingsStore settings{temp.file(QStringLiteral("mevobatch.ini"))};
    mevo::AppState state;
    OptionsFixture() {
        state.iJPGQ = 90;
        state.iSlideTime = 5;
        state.bAutoODir = 1;
        state.bAutoURL = 0;
        state.bShowURL = 1;
        state.bShowURLPic = 0;
        state.bSaveErr = 1;
    }
    // Returns "<absent>" for a key that was never written, which is how Cancel is seen to have
    // stored nothing.
    QString stored(const char* key) {
        return settings.ReadSetting(QLatin1String(key), QStringLiteral("<absent>"));
    }
};

TEST(Options, LoadShowsTheStateAndOkWithoutChangesWritesAllSeven) {
    OptionsFixture f;
    mevo::frmOption dlg(f.state, f.settings);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选项"));
    EXPECT_EQ(dlg.hsOpt[0]->value(), 90);
    EXPECT_EQ(dlg.lblOpt[0]->text(), QStringLiteral("90"));
    EXPECT_EQ(dlg.hsOpt[1]->value(), 5);
    EXPECT_EQ(dlg.lblOpt[1]->text(), QStringLiteral("5"));
    EXPECT_TRUE(dlg.chkAutoODir->isChecked());
    EXPECT_FALSE(dlg.chkAutoURL->isChecked());
    EXPECT_FALSE(dlg.chkShowURLPic->isChecked());
    QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // OK writes all seven keys even when nothing changed, each under the same name as its state
    // field.
    const std::pair<const char*, const char*> expected[] = {
        {"iJPGQ", "90"},   {"iSlideTime", "5"},  {"bAutoODir", "1"}, {"bAutoURL", "0"},
        {"bShowURL", "1"}, {"bShowURLPic", "0"}, {"bSaveErr", "1"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(f.stored(key), QLatin1String(value)) << key;
}

TEST(Options, CancelChangesNothing) {
    OptionsFixture f;
    mevo::frmOption dlg(f.state, f.settings);
    dlg.hsOpt[0]->setValue(55);
    // The label follows setValue at once, since no drag is in progress.
    EXPECT_EQ(dlg.lblOpt[0]->text(), QStringLiteral("55"));
    dlg.chkSaveErr->setChecked(false);
    QTest::mouseClick(dlg.cmdNO, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(f.state.iJPGQ, 90);
    EXPECT_EQ(f.state.bSaveErr, 1);
    EXPECT_EQ(f.stored("iJPGQ"), QStringLiteral("<absent>"));
}

TEST(Options, LimitsAreAcceptedAndStored) {
    OptionsFixture f;
    mevo::frmOption dlg(f.state, f.settings);
    dlg.hsOpt[0]->setValue(0); // below the range: the slider keeps 1
    // The second slider stops at 60, so 61 is stored as 60.
    dlg.hsOpt[1]->setValue(61);
    EXPECT_EQ(dlg.hsOpt[0]->value(), 1);
    EXPECT_EQ(dlg.hsOpt[1]->value(), 60);
    dlg.chkAutoURL->setChecked(true);
    dlg.cmdOK_Click();
    EXPECT_EQ(f.state.iJPGQ, 1);
    EXPECT_EQ(f.state.iSlideTime, 60);
    EXPECT_EQ(f.state.bAutoURL, 1);
    EXPECT_EQ(f.stored("iJPGQ"), QStringLiteral("1"));
    EXPECT_EQ(f.stored("iSlideTime"), QStringLiteral("60"));
    EXPECT_EQ(f.stored("bAutoURL"), QStringLiteral("1"));
}

TEST(Options, AStoredQualityOfZeroShowsAsOneAndOkStoresOne) {
    OptionsFixture f;
    f.state.iJPGQ = 0;    // what an unreadable stored quality gives
    f.state.bShowURL = 7; // any non-zero value is on
    mevo::frmOption dlg(f.state, f.settings);
    EXPECT_EQ(dlg.hsOpt[0]->value(), 1);
    EXPECT_EQ(dlg.lblOpt[0]->text(), QStringLiteral("1"));
    EXPECT_TRUE(dlg.chkShowURL->isChecked());
    dlg.cmdOK_Click();
    EXPECT_EQ(f.state.iJPGQ, 1);
    EXPECT_EQ(f.stored("iJPGQ"), QStringLiteral("1"));
    // The check box turns the stored 7 into 1 on OK.
    EXPECT_EQ(f.state.bShowURL, 1);
}

TEST(Options, TheLabelFollowsCompletedSliderChangesOnly) {
    OptionsFixture f;
    mevo::frmOption dlg(f.state, f.settings);
    dlg.show();
    QSlider* s = dlg.hsOpt[0];
    // While the slider is held down, position changes do not reach the label; a release or a key
    // step does update it.
    s->setSliderDown(true);
    s->setSliderPosition(40); // the thumb is being dragged
    EXPECT_EQ(dlg.lblOpt[0]->text(), QStringLiteral("90"));
    s->setSliderDown(false); // released
    EXPECT_EQ(dlg.lblOpt[0]->text(), QStringLiteral("40"));
    QTest::keyClick(s, Qt::Key_Right); // an arrow step
    EXPECT_EQ(dlg.lblOpt[0]->text(), QStringLiteral("41"));
}

} // namespace
