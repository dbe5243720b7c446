// The preview pane of a real main window: how long from selecting a list entry until its
// processed preview is in the pane, and what stepping through a list with the arrow keys
// costs. Run from the build folder:
//   MEVO_BENCH_PHOTO=/path/to/4000x3000.jpg bench/preview_bench
// Without MEVO_BENCH_PHOTO a 4000 x 3000 JPEG is generated.

#include "app/frm_main.h"
#include "app/picture_box.h"
#include "core/secret_store.h"
#include "core/settings_store.h"
#include "picturelist/picture_list_controller.h"
#include "preview/preview_controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

class NoDialogs : public mevo::Dialogs {
public:
    void error(QWidget*, const QString&, const QString&) override {}
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    void information(QWidget*, const QString&, const QString&) override {}
    std::optional<QString> inputBox(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};
class NoLauncher : public mevo::Launcher {
public:
    bool openUrl(const QUrl&) override { return true; }
    bool startProgram(const QString&, const QStringList&) override { return true; }
};
class SilentBeeper : public mevo::Beeper {
public:
    void beep() override {}
};

// A photo-like 4000 x 3000 JPEG: gradients with noise, so that it compresses like a photo.
QString generatedPhoto(const QString& folder) {
    QImage img(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng.bounded(10));
            line[x] = qRgb((x / 16 + n) & 255, (y / 12 + n) & 255, ((x + y) / 28 + n) & 255);
        }
    }
    const QString path = folder + QStringLiteral("/photo.jpg");
    img.save(path, "JPEG", 90);
    return path;
}

// One shown main window with the text watermark on, a list of copies of one photo.
struct Window {
    QTemporaryDir temp;
    std::unique_ptr<mevo::SettingsStore> settings;
    mevo::SecretStore secrets;
    mevo::AppState state;
    NoDialogs dialogs;
    NoLauncher launcher;
    mevo::SystemClock clock;
    SilentBeeper beeper;
    std::unique_ptr<mevo::frmMain> main;

    explicit Window(int copies) {
        qputenv("MEVOBATCH_HOME", temp.filePath(QStringLiteral("home")).toUtf8());
        for (const char* sub : {"bk", "sy", "zp", "user"})
            QDir().mkpath(temp.filePath(QStringLiteral("home/") + QLatin1String(sub)));
        settings = std::make_unique<mevo::SettingsStore>(temp.filePath(QStringLiteral("mevobatch.ini")));
        main = std::make_unique<mevo::frmMain>(
            mevo::MainContext{state, *settings, secrets, {&dialogs, &launcher, &clock, &beeper}, {}});
        main->show();
        const QByteArray photoEnv = qgetenv("MEVO_BENCH_PHOTO");
        const QString photo =
            photoEnv.isEmpty() ? generatedPhoto(temp.path()) : QString::fromLocal8Bit(photoEnv);
        QStringList paths;
        for (int i = 0; i < copies; ++i) {
            const QString copy = temp.filePath(QStringLiteral("p%1.jpg").arg(i));
            QFile::copy(photo, copy);
            paths << copy;
        }
        main->pictureList->model().appendUnique(paths);
        main->chkInfoTxt->setChecked(true);
        main->picImg->setFocus();
        waitForPreview();
    }

    mevo::PreviewController& preview() { return *main->preview; }

    // Sleeps until the pane's picture has arrived: no spinning that would take the core
    // the pipeline runs on.
    void waitForPreview() {
        while (!preview().isIdle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
};

// Selecting an entry until its processed preview is in the pane.
void BM_SelectionToShown(benchmark::State& state) {
    Window w(2);
    int row = 0;
    for (auto _ : state) {
        w.main->pictureList->setCurrentRow(row);
        w.waitForPreview();
        row = 1 - row;
    }
}
BENCHMARK(BM_SelectionToShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pipeline alone at the pane's full width of 543 pixels, text watermark on. A 4:3
// photo is shown narrower (483 pixels), so the selection above asks for a little less.
void BM_PreviewPictureOnly(benchmark::State& state) {
    Window w(1);
    mevo::PreviewJob job;
    job.path = w.main->pictureList->path(0);
    job.settings = w.main->renderSettings();
    job.settings.size = mevo::TargetSize{543, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(mevo::PreviewRenderer::run(job));
}
BENCHMARK(BM_PreviewPictureOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Twenty Down keys as fast as they come, until the last entry's preview is shown.
void BM_StepTwentyEntries(benchmark::State& state) {
    Window w(21);
    int shown = 0;
    QObject::connect(&w.preview(), &mevo::PreviewController::previewShown, [&] { ++shown; });
    for (auto _ : state) {
        state.PauseTiming();
        w.main->pictureList->setCurrentRow(0);
        w.waitForPreview();
        shown = 0;
        state.ResumeTiming();
        for (int i = 0; i < 20; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(w.main->picImg, &down);
        }
        w.waitForPreview();
    }
    state.counters["pictures_shown"] = shown;
}
BENCHMARK(BM_StepTwentyEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
