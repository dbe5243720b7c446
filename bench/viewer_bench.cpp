// The full-screen viewer on a 1920 x 1080 screen stepping through 12 MP photos: how long from
// the key press until the next picture has been painted, with the next picture read ahead
// while the user looks at the current one and without; and loading a photo fitted to the
// screen and at full size. Run from the build folder:
//   MEVO_BENCH_PHOTO=/path/to/4000x3000.jpg bench/viewer_bench
// Without MEVO_BENCH_PHOTO a 4000 x 3000 JPEG is generated.

#include "viewer/frm_pic.h"
#include "viewer/viewer_picture.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class SilentBeeper : public mevo::Beeper {
public:
    void beep() override {}
};

// A photo-like JPEG: gradients with noise, so that it compresses like a photo.
QString generatedPhoto(const QString& folder, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng.bounded(10));
            line[x] = qRgb((x / 16 + n) & 255, (y / 12 + n) & 255, ((x + y) / 28 + n) & 255);
        }
    }
    const QString path = folder + QStringLiteral("/photo-%1x%2.jpg").arg(width).arg(height);
    img.save(path, "JPEG", 90);
    return path;
}

QString photo(const QString& folder) {
    const QByteArray env = qgetenv("MEVO_BENCH_PHOTO");
    return env.isEmpty() ? generatedPhoto(folder, 4000, 3000) : QString::fromLocal8Bit(env);
}

// A shown viewer over a list of copies of one photo.
struct Viewer {
    QTemporaryDir temp;
    QStringList paths;
    int current = 0;
    mevo::AppState state;
    SilentBeeper beeper;
    mevo::ViewerContext context{state,
                                {nullptr, nullptr, nullptr, &beeper},
                                {[this] { return int(paths.size()); },
                                 [this](int row) { return paths.value(row); }, [this] { return current; },
                                 [this](int row) { current = row; }},
                                [](const QString&) {},
                                [] {},
                                [this] { return temp.filePath(QStringLiteral("R8temp.bmp")); },
                                [this] { return temp.path(); }};
    mevo::PictureReadAhead readAhead;
    int slideCounter = 0;
    std::unique_ptr<mevo::frmPic> window;

    Viewer(int copies, bool readAheadOn) {
        const QString source = photo(temp.path());
        for (int i = 0; i < copies; ++i) {
            paths << temp.filePath(QStringLiteral("p%1.jpg").arg(i));
            QFile::copy(source, paths.last());
        }
        readAhead.setEnabled(readAheadOn);
        state.CurrentImagePath = paths[0];
        window = std::make_unique<mevo::frmPic>(context, readAhead, slideCounter);
        window->setGeometry(0, 0, 1920, 1080);
        window->Form_Load();
        window->show();
    }

    void settle() {
        while (!readAhead.isIdle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
    }
};

// One arrow key to the next picture painted on the screen; the user has looked at each
// picture long enough for the pictures beside it to be read ahead. The steps go to the end
// of the list and back.
void BM_KeyToNextPictureShown(benchmark::State& state) {
    Viewer v(8, state.range(0) != 0);
    int direction = 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (v.current + direction < 0 || v.current + direction >= v.paths.size())
            direction = -direction;
        v.settle();
        state.ResumeTiming();
        QKeyEvent key(QEvent::KeyPress, direction > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QCoreApplication::sendEvent(v.window.get(), &key);
        v.window->repaint();
    }
    state.SetLabel(state.range(0) ? "read ahead" : "no read-ahead");
}
BENCHMARK(BM_KeyToNextPictureShown)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading a photo for the screen (as the viewer opens on it) and at its own size (as for
// "原始大小", copying and the wallpaper): 12 MP (4000 x 3000) and 45 MP (8192 x 5464).
QString generatedOnce(int megapixels) {
    static QTemporaryDir folder;
    static QMap<int, QString> made;
    if (!made.contains(megapixels))
        made[megapixels] =
            megapixels == 12 ? photo(folder.path()) : generatedPhoto(folder.path(), 8192, 5464);
    return made[megapixels];
}

void BM_LoadForScreen(benchmark::State& state) {
    const QString path = generatedOnce(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(mevo::loadForScreen(path, QSize(1920, 1080)));
}
BENCHMARK(BM_LoadForScreen)->Arg(12)->Arg(45)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFullSize(benchmark::State& state) {
    const QString path = generatedOnce(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(mevo::loadFullSize(path));
}
BENCHMARK(BM_LoadFullSize)->Arg(12)->Arg(45)->Unit(benchmark::kMillisecond)->UseRealTime();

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
