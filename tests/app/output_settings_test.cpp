// The output settings window, and one run in the window against one of mevobatch-cli with the
// same settings.

#include "app/frm_output.h"
#include "app/run_controller.h"
#include "core/picture_files.h"
#include "picturelist/picture_list_controller.h"
#include "support/app_fixture.h"
#include "support/pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using mevotest::AppFixture;

namespace {

using namespace mevo;

// Gives an empty array for a file that cannot be opened, so a missing output fails the isEmpty
// check below.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(OutputSettings, OkStoresEverySettingAndTheWindowShowsThemAgain) {
    AppFixture f;
    auto& w = f.window();
    // A fresh fixture has nothing stored, so the window starts from a default-built
    // OutputSettings.
    EXPECT_EQ(w.outputSettings, OutputSettings{}) << "no stored settings: the defaults";
    {
        frmOutput dlg(w.outputSettings, f.settings);
        dlg.cmbFit->setCurrentIndex(int(FitMode::Canvas));
        dlg.txtCanvas->setText(QStringLiteral("#F0F0F0"));
        dlg.chkNoEnlarge->setChecked(true);
        dlg.spnMarkWidth->setValue(12);
        dlg.cmbFormat->setCurrentIndex(3); // WebP
        dlg.spnMaxKb->setValue(300);
        dlg.spnMinQuality->setValue(70);
        dlg.cmbMetadata->setCurrentIndex(int(MetadataMode::Keep));
        dlg.cmbSharpen->setCurrentIndex(int(Sharpen::Normal));
        dlg.cmdOK->click();
    }
    OutputSettings expected;
    expected.fit = FitMode::Canvas;
    // The text colour "#F0F0F0" is kept with a full alpha byte added in front.
    expected.canvasColor = 0xFFF0F0F0;
    expected.noEnlarge = true;
    expected.markWidthPercent = 12;
    expected.format = OutputFormat::Webp;
    expected.maxKb = 300;
    expected.minQuality = 70;
    expected.metadata = MetadataMode::Keep;
    expected.sharpen = Sharpen::Normal;
    EXPECT_EQ(w.outputSettings, expected);
    // OK writes both the window's copy and the settings file, and reading the file back gives the
    // same values.
    EXPECT_EQ(readOutputSettings(f.settings), expected) << "stored in the settings file";

    // Cancel changes nothing; a new window shows what is stored.
    {
        frmOutput dlg(w.outputSettings, f.settings);
        EXPECT_EQ(dlg.cmbFormat->currentIndex(), 3);
        EXPECT_EQ(dlg.txtCanvas->text(), QStringLiteral("#F0F0F0"));
        // A change followed by Cancel must leave the window's copy as it was.
        dlg.cmbFit->setCurrentIndex(0);
        dlg.cmdNO->click();
    }
    EXPECT_EQ(w.outputSettings, expected);
    // A second fixture has texts written before its window is asked for. A known name maps to its
    // value, and an unknown format name leaves the format unset.
    AppFixture again;
    again.settings.setText(Setting::sFit, QStringLiteral("canvas"));
    again.settings.setText(Setting::sFormat, QStringLiteral("no such format"));
    EXPECT_EQ(again.window().outputSettings.fit, FitMode::Canvas);
    EXPECT_FALSE(again.window().outputSettings.format) << "a text that names nothing reads as the default";
}

// The same pictures and settings through the window and through mevobatch-cli: the same bytes.
TEST(OutputSettings, TheWindowAndTheCliWriteTheSameFiles) {
    AppFixture f;
    const QString pics = f.temp.mkdir(QStringLiteral("pics"));
    // Three inputs of different formats, sizes and orientations, one of them half transparent.
    mevotest::savePicture(mevotest::quadrantImage(1600, 1200), pics + QStringLiteral("/a.jpg"));
    QImage cut(900, 600, QImage::Format_ARGB32);
    cut.fill(QColor(200, 40, 40, 120));
    mevotest::savePicture(cut, pics + QStringLiteral("/b.png"));
    mevotest::savePicture(mevotest::quadrantImage(300, 500), pics + QStringLiteral("/c.bmp"));
    // The settings are written before the window is first asked for, and the CLI later reads a
    // copy of this same file.
    const std::pair<Setting, const char*> stored[] = {
        {Setting::sFit, "canvas"},   {Setting::sCanvasColor, "#EEEEEE"},
        {Setting::bNoEnlarge, "1"},  {Setting::sFormat, "webp"},
        {Setting::iMaxKB, "20"},     {Setting::iMinQuality, "50"},
        {Setting::sSharpen, "light"}};
    for (const auto& [key, value] : stored)
        ASSERT_TRUE(f.settings.setText(key, QLatin1String(value)));

    auto& w = f.window();
    // The window runs two jobs at once, and its names and bytes must still match the CLI run.
    w.runs->jobs = 2;
    w.txtW->setText(QStringLiteral("500"));
    w.txtH->setText(QStringLiteral("500"));
    w.chkInfoTxt->setChecked(true);
    w.pictureList->model().appendUnique(picturesInFolder(pics));
    const QString windowOut = f.temp.mkdir(QStringLiteral("window"));
    f.state.OutputDir = windowOut;
    w.cmdDone->click();
    // Waits up to a minute until the run has stopped and the start button is enabled again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.runs->isRunning() && w.cmdDone->isEnabled(); }, 60000));

    // The test does not create this folder; the listing below matches only if the CLI run makes
    // it.
    const QString cliOut = f.temp.file(QStringLiteral("cli"));
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The CLI reads $XDG_CONFIG_HOME/mevobatch/mevobatch.ini: the same file.
    const QString config = f.temp.mkdir(QStringLiteral("cliconfig/mevobatch"));
    ASSERT_TRUE(QFile::copy(f.settings.filePath(), config + QStringLiteral("/mevobatch.ini")));
    // XDG_CONFIG_HOME is set to the parent of the mevobatch folder, here the temp folder's
    // cliconfig, so the lookup lands on the copied file.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QFileInfo(config).path());
    env.insert(QStringLiteral("MEVOBATCH_HOME"), f.programFolder());
    cli.setProcessEnvironment(env);
    // Width, height and the text mark are passed as arguments. The text and font come from the
    // state the window used, so both runs draw the same mark.
    cli.start(QStringLiteral(MEVOBATCH_CLI),
              {QStringLiteral("-W"), QStringLiteral("500"), QStringLiteral("-H"), QStringLiteral("500"),
               QStringLiteral("--text"), f.state.TextMarkStyle.Text, QStringLiteral("--text-font"),
               f.state.TextMarkStyle.Font, QStringLiteral("-o"), cliOut, pics});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    const QStringList names = QDir(windowOut).entryList(QDir::Files, QDir::Name);
    // Files are numbered from zero with the same prefix in both runs and compared in name order.
    EXPECT_EQ(names, (QStringList{QStringLiteral("R8P_0000.webp"), QStringLiteral("R8P_0001.webp"),
                                  QStringLiteral("R8P_0002.webp")}));
    EXPECT_EQ(QDir(cliOut).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        const QByteArray made = readAll(windowOut + QLatin1Char('/') + name);
        EXPECT_FALSE(made.isEmpty()) << name.toStdString();
        // 20 KB, the stored iMaxKB, is 20480 bytes, the limit each file must meet.
        EXPECT_LE(made.size(), 20 * 1024) << name.toStdString();
        EXPECT_EQ(made, readAll(cliOut + QLatin1Char('/') + name)) << name.toStdString();
    }
}

} // namespace
