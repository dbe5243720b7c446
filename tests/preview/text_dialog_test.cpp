/*
 * Exercises the text-watermark dialog frmTxtSet against the fixture's real settings file and
 * shared application state. Each test builds the dialog through open(), which hands it the state,
 * the fixture's seams and a writer that routes keys into app.settings. The test then drives the
 * dialog with simulated clicks and keys. Assertions read both the in-memory TextMarkStyle and the
 * persisted keys through saved(), so they pin down what OK, Esc and Cancel change and what they
 * leave alone. The last test runs inside the full preview window to check how cancelling the
 * dialog acts on the watermark checkbox.
 */
#include "preview_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

namespace mevotest {
namespace {

using mevo::frmTxtSet;
using mevo::TextDialogClose;

// The dialog on its own, over a real settings file.
class TextDialog : public ::testing::Test {
protected:
    // Every test starts from this baseline: size 9, colour 0 and a font name. Tests that need
    // another style overwrite it before calling open().
    TextDialog() {
        app.state.TextMarkStyle = {QStringLiteral("Mevo图片批处理"), 9, 0, QStringLiteral("宋体")};
    }

    // Assigning a new unique_ptr destroys any dialog made by an earlier open(), so a reference
    // returned earlier must not be used after the next call. Waiting for the window to be exposed
    // and active makes later key and mouse events reach the focused widget. A null chkInfoTxt
    // means there is no checkbox to act on.
    frmTxtSet& open(QCheckBox* chkInfoTxt = nullptr) {
        dialog = std::make_unique<frmTxtSet>(
            app.state, app.seams(),
            [this](mevo::Setting key, const QString& value) { return app.settings.setText(key, value); },
            chkInfoTxt);
        dialog->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    // Clicks into the box (which selects its whole text) and types over it.
    static void typeInto(QLineEdit* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        typeText(box, text);
    }

    // Returns "-" when the key is absent, so a "-" result means the dialog never wrote that key.
    QString saved(const char* key) {
        return app.settings.ReadSetting(QLatin1String(key), QStringLiteral("-"));
    }

    AppFixture app;
    std::unique_ptr<frmTxtSet> dialog;
};

// The state holds colour 0x0000FF, yet the colour list opens on index 0 and OK stores 0. The font
// list, on the other hand, shows the state's font.
TEST_F(TextDialog, OpensWithTheStyleInEffectButAlwaysInBlack) {
    app.state.TextMarkStyle = {QStringLiteral("小店"), 14, 0x0000FF, QStringLiteral("DejaVu Sans")};
    frmTxtSet& d = open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("设置文本水印"));
    EXPECT_EQ(d.txtText->text(), QStringLiteral("小店"));
    EXPECT_EQ(d.txtSize->text(), QStringLiteral("14"));
    EXPECT_EQ(d.cmbFont->currentText(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(d.cmbColor->currentIndex(), 0);
    EXPECT_EQ(d.previewText(), QStringLiteral("小店"));
    EXPECT_EQ(d.txtPre->toPlainText(), QStringLiteral("小店"));
    EXPECT_EQ(d.previewFontSize(), 14.0f);
    EXPECT_EQ(d.previewFontName(), QStringLiteral("宋体")); // the name set at load waits for OK
    EXPECT_EQ(d.previewColor(), 0u);
    EXPECT_TRUE(d.txtText->hasFocus());
    EXPECT_EQ(d.txtText->selectedText(), QStringLiteral("小店"));
    EXPECT_FALSE(d.txtR->isEnabled());
    // The font list holds one entry per system font family.
    EXPECT_EQ(d.cmbFont->count(), QFontDatabase::families().size());

    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(d.closedBy(), TextDialogClose::Ok);
    EXPECT_EQ(app.state.TextMarkStyle.Color, 0); // OK without changes: black
    EXPECT_EQ(app.state.TextMarkStyle.Font, QStringLiteral("DejaVu Sans"));
}

// Input that is not a number keeps the last value: after "abc" the preview stays at 12 and OK
// saves 12 again.
TEST_F(TextDialog, SizeKeepsTheLastNumberTyped) {
    frmTxtSet& d = open();
    typeInto(d.txtSize, QStringLiteral("12"));
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(app.state.TextMarkStyle.Size, 12);
    EXPECT_EQ(saved("iSize"), QStringLiteral("12"));

    frmTxtSet& again = open();
    typeInto(again.txtSize, QStringLiteral("abc"));
    EXPECT_EQ(again.previewFontSize(), 12.0f);
    QTest::mouseClick(again.cmdOK, Qt::LeftButton);
    EXPECT_EQ(app.state.TextMarkStyle.Size, 12);
    EXPECT_EQ(saved("iSize"), QStringLiteral("12"));

    // 12.5 goes to the even neighbour.
    frmTxtSet& third = open();
    typeInto(third.txtSize, QStringLiteral("12.5"));
    QTest::mouseClick(third.cmdOK, Qt::LeftButton);
    EXPECT_EQ(app.state.TextMarkStyle.Size, 12);
}

TEST_F(TextDialog, ColoursFromTheListAndFromTheNumbersLastOneWins) {
    frmTxtSet& d = open();
    // Index 4 holds 0xFF0000 but the sample shows QColor(0, 0, 255), so these values keep blue in
    // the high byte and red in the low byte.
    const struct {
        int index;
        std::uint32_t value;
    } list[] = {{0, 0x000000}, {1, 0xFFFFFF}, {2, 0x0000FF}, {3, 0x00FFFF}, {4, 0xFF0000}, {5, 0x00FF00}};
    for (const auto& c : list) {
        d.cmbColor->setCurrentIndex(c.index);
        EXPECT_EQ(d.previewColor(), c.value) << c.index;
    }
    // "蓝色" is a full blue, and the sample shows it.
    d.cmbColor->setCurrentIndex(4);
    EXPECT_EQ(d.txtPre->palette().color(QPalette::Text), QColor(0, 0, 255));

    // In the first typed row, R=300 gives 0x0000FF with green and blue at 0, so the list's blue is
    // not carried into the colour built from the boxes. Later rows change one byte each, for
    // example B "128.5" → 0x80 in the high byte.
    QTest::mouseClick(d.chkUser, Qt::LeftButton);
    ASSERT_TRUE(d.txtR->isEnabled());
    const struct {
        QLineEdit* box;
        QString text;
        std::uint32_t value;
    } typed[] = {
        {d.txtR, QStringLiteral("300"), 0x0000FF}, // above 255 counts as 255
        {d.txtG, QStringLiteral("-5"), 0x0000FF},  // below 0 counts as 0
        {d.txtB, QStringLiteral("abc"), 0x0000FF}, // not a number: no change
        {d.txtB, QStringLiteral("128.5"), 0x8000FF}, {d.txtG, QStringLiteral("16"), 0x8010FF},
        {d.txtR, QStringLiteral("70000"), 0x8010FF}, // beyond 16 bits: no change
        {d.txtR, QStringLiteral("255"), 0x8010FF},   {d.txtG, QStringLiteral("300"), 0x80FFFF},
        {d.txtB, QStringLiteral("300"), 0xFFFFFF},
    };
    for (const auto& t : typed) {
        typeInto(t.box, t.text);
        EXPECT_EQ(d.previewColor(), t.value) << t.text.toStdString();
    }
    // A list pick made after typing still replaces the typed colour.
    d.cmbColor->setCurrentIndex(5);
    EXPECT_EQ(d.previewColor(), 0x00FF00u);

    QTest::mouseClick(d.chkUser, Qt::LeftButton);
    EXPECT_FALSE(d.txtR->isEnabled());
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(app.state.TextMarkStyle.Color, 0x00FF00);
    // The colour is never saved.
    QFile ini(app.settings.filePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The lower-cased file contents are searched, so no key or value spelled "color" in any case
    // may appear.
    EXPECT_FALSE(ini.readAll().toLower().contains("color"));
}

// Two families are required because families[1] is used below.
TEST_F(TextDialog, FontFromTheListChangesTheSampleTypedOneOnlyOnOk) {
    const QStringList families = QFontDatabase::families();
    ASSERT_GE(families.size(), 2);
    frmTxtSet& d = open();
    // A change made from code does not move the preview font; only the keyboard pick below does.
    d.cmbFont->setCurrentText(families[1]);
    EXPECT_EQ(d.previewFontName(), QStringLiteral("宋体"));
    d.cmbFont->setFocus();
    QTest::keyClick(d.cmbFont, Qt::Key_Down); // picks an entry from the list
    EXPECT_EQ(d.previewFontName(), d.cmbFont->currentText());

    // Edit text typed into the font box reaches the state and the settings only through OK.
    d.cmbFont->setEditText(QStringLiteral("Typed Face"));
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(app.state.TextMarkStyle.Font, QStringLiteral("Typed Face"));
    EXPECT_EQ(saved("sFont"), QStringLiteral("Typed Face"));
}

TEST_F(TextDialog, DateFromTheClock) {
    // The fixture's clock, not the system time, feeds the date button; the expected text uses
    // unpadded month and day (3, 5).
    app.clock.set(QDateTime(QDate(2010, 3, 5), QTime(9, 30)));
    frmTxtSet& d = open();
    QTest::mouseClick(d.cmdToday, Qt::LeftButton);
    EXPECT_EQ(d.txtText->text(), QStringLiteral("2010年3月5日"));
    EXPECT_EQ(d.previewText(), QStringLiteral("2010年3月5日"));
}

// Each empty box blocks OK with one error dialog, keeps the dialog open and moves focus to that
// box. Nothing is written to the settings until both boxes are filled.
TEST_F(TextDialog, OkRefusesEmptyBoxesAndSavesTextSizeAndFont) {
    frmTxtSet& d = open();
    d.txtText->clear();
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    ASSERT_EQ(app.dialogs.shown.size(), 1);
    EXPECT_EQ(app.dialogs.shown[0].kind, QStringLiteral("error"));
    EXPECT_EQ(app.dialogs.shown[0].text, QStringLiteral("文字不能为空！"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.txtText->hasFocus());

    // Focus is already in txtText after the first error, so the typed text goes there without a
    // click.
    typeText(d.txtText, QStringLiteral("新品"));
    d.txtSize->clear();
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    ASSERT_EQ(app.dialogs.shown.size(), 2);
    EXPECT_EQ(app.dialogs.shown[1].text, QStringLiteral("文字大小不能为空！"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.txtSize->hasFocus());
    EXPECT_EQ(saved("sText"), QStringLiteral("-"));

    // The size box was cleared and has focus, so plain keyClicks gives exactly "20".
    QTest::keyClicks(d.txtSize, QStringLiteral("20"));
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(app.state.TextMarkStyle.Text, QStringLiteral("新品"));
    EXPECT_EQ(saved("sText"), QStringLiteral("新品"));
    EXPECT_EQ(saved("iSize"), QStringLiteral("20"));
    // The font list was never touched, so the baseline font name is saved.
    EXPECT_EQ(saved("sFont"), QStringLiteral("宋体"));
}

TEST_F(TextDialog, EnterIsOkInTheTextAndSizeBoxes) {
    // Each pass calls open() again, replacing the previous dialog, so each box is tested on a
    // fresh dialog.
    for (int box = 0; box < 2; ++box) {
        frmTxtSet& d = open();
        QLineEdit* target = box == 0 ? d.txtText : d.txtSize;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(d.closedBy(), TextDialogClose::Ok) << box;
        EXPECT_FALSE(d.isVisible()) << box;
    }
}

// Esc from the size box is ignored. From txtText it closes the dialog, and neither the typed 30
// nor the extra character reaches the state or the settings.
TEST_F(TextDialog, EscClosesFromTheTextBoxOnlyAndChangesNothing) {
    frmTxtSet& d = open();
    typeInto(d.txtSize, QStringLiteral("30"));
    QTest::keyClick(d.txtSize, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.txtText->setFocus();
    typeText(d.txtText, QStringLiteral("改"));
    QTest::keyClick(d.txtText, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.closedBy(), TextDialogClose::Esc);
    EXPECT_EQ(app.state.TextMarkStyle.Text, QStringLiteral("Mevo图片批处理"));
    EXPECT_EQ(app.state.TextMarkStyle.Size, 9);
    EXPECT_EQ(saved("sText"), QStringLiteral("-"));
}

// Cancel clears TextMarkStyle.Text and unticks the checkbox passed to open(), but leaves the
// stored sText key as it was.
TEST_F(TextDialog, CancelSwitchesTheWatermarkOffAndKeepsTheSavedText) {
    app.settings.WriteSetting(QStringLiteral("sText"), QStringLiteral("Mevo图片批处理"));
    QCheckBox chkInfoTxt;
    chkInfoTxt.setChecked(true);
    frmTxtSet& d = open(&chkInfoTxt);
    QTest::mouseClick(d.cmdNO, Qt::LeftButton);
    EXPECT_EQ(d.closedBy(), TextDialogClose::Cancel);
    EXPECT_FALSE(chkInfoTxt.isChecked());
    EXPECT_TRUE(app.state.TextMarkStyle.Text.isEmpty());
    EXPECT_EQ(saved("sText"), QStringLiteral("Mevo图片批处理"));
}

using TextDialogInWindow = PreviewFixture;

// nextTextDialog sets the actions for the next text dialog that opens. Cancelling from the menu
// entry unticks chkInfoTxt and disables cmbPos, even though the box was ticked before.
TEST_F(TextDialogInWindow, CancelAfterTheWatermarkWasOnLeavesItOffUntilATextIsGiven) {
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton);
    ASSERT_TRUE(window().cmbPos->isEnabled());
    nextTextDialog([](mevo::frmTxtSet& d) { QTest::mouseClick(d.cmdNO, Qt::LeftButton); });
    window().mSetTxt->trigger();
    EXPECT_FALSE(window().chkInfoTxt->isChecked());
    EXPECT_EQ(window().lTxt->text(), QStringLiteral("| 水印文字:无"));
    EXPECT_FALSE(window().cmbPos->isEnabled());

    // Ticking the box again asks for a text; the dialog starts from its own sample text.
    QString offered;
    nextTextDialog([&](mevo::frmTxtSet& d) {
        offered = d.txtText->text();
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(window().chkInfoTxt, Qt::LeftButton);
    EXPECT_EQ(offered, QStringLiteral("Mevo图片批处理"));
    EXPECT_EQ(window().lTxt->text(), QStringLiteral("| 水印文字:Mevo图片批处理"));
}

} // namespace
} // namespace mevotest
