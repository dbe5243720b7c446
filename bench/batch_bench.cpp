// The batch run's own figures, in-process:
//   BM_BatchRun/1, /2         24 photo-like 1600 x 1200 JPEGs to 600 px, JPEG q100, with one and
//                             two workers: two workers should take at most 0.55 x the time of one
//   BM_BatchRunOverhead       200 pictures of 8 x 8: what handing a picture from worker to saver
//                             to the owning thread costs (well under a millisecond)
//   BM_ThreeProfiles/0, /1    the 24 photos made for three profiles (800 x 800 white canvas,
//                             750 wide, 220 wide): /1 one run over the three profiles (one decode
//                             a photo where the sizes allow it), /0 three runs of one profile each
// The pictures are made in a temporary folder when the benchmark starts.

#include "batch/batch_run.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using namespace mevo;

// Times a BatchRun end to end, in-process, on generated pictures. A lazily built set of pictures
// feeds two helpers, runOnce and runProfiles. Each helper builds a BatchRun with an options
// callback, starts it, and waits in a local event loop until finished fires. If fewer outputs were
// written than expected, the whole process aborts. main creates the QGuiApplication before any
// benchmark runs and defaults the platform to offscreen.
struct Pictures {
    QTemporaryDir dir;
    QStringList photos;
    QStringList tiny;

    Pictures() {
        // The fixed seed makes the pictures identical on every run, so timings stay comparable.
        std::mt19937 random(7);
        for (int i = 0; i < 24; ++i) {
            QImage image(1600, 1200, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    // The noise of 0..47 added to each channel keeps the JPEGs from compressing
                    // like flat gradients.
                    const int n = int(random() % 48);
                    row[x] = qRgb((x / 7 + i * 20 + n) & 0xFF, (y / 5 + n) & 0xFF, ((x + y) / 9 + n) & 0xFF);
                }
            }
            const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QImageWriter w(path);
            w.setQuality(92);
            w.write(image);
            photos << path;
        }
        QImage small(8, 8, QImage::Format_RGB32);
        small.fill(Qt::darkGreen);
        for (int i = 0; i < 200; ++i) {
            const QString path = dir.filePath(QStringLiteral("tiny%1.png").arg(i));
            small.save(path);
            tiny << path;
        }
    }
};

Pictures& pictures() {
    // A function-local static is built on the first call, so the first benchmark to run pays for
    // writing the files. The temporary folder lives until the process exits.
    static Pictures p;
    return p;
}

void runOnce(const QStringList& entries, int jobs, qint64 width) {
    // Each run writes into its own temporary folder, which is deleted when runOnce returns, so
    // runs never find earlier outputs.
    QTemporaryDir out;
    PictureOptions options;
    options.OutputDir = out.path();
    options.NamePrefix = QStringLiteral("R8P_");
    options.quality = 100;
    options.render.size = TargetSize{width, 0};
    // The callback captures options by reference and returns the same settings for every index.
    BatchRun run(
        entries, OutputFormat::Jpg, [&](int) { return options; }, {}, jobs);
    QEventLoop loop;
    QObject::connect(&run, &BatchRun::finished, &loop, &QEventLoop::quit);
    run.start();
    // Blocks until finished, so the timed loop covers the whole run, including the hand-off back
    // to this thread.
    loop.exec();
    // Any shortfall aborts the process rather than reporting a time for incomplete work.
    if (run.writtenCount() != entries.size())
        qFatal("the run wrote %d of %d pictures", run.writtenCount(), int(entries.size()));
}

void BM_BatchRun(benchmark::State& state) {
    const QStringList& photos = pictures().photos;
    for (auto _ : state)
        runOnce(photos, int(state.range(0)), 600);
    // kIsRate divides by elapsed real time. For example, 24 photos × 5 iterations in 3 s gives 40
    // pictures/s.
    state.counters["pictures/s"] =
        benchmark::Counter(double(photos.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchRun)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_BatchRunOverhead(benchmark::State& state) {
    const QStringList& tiny = pictures().tiny;
    for (auto _ : state)
        runOnce(tiny, 2, 8);
    // kInvert turns the rate into seconds per picture. For example, 200 pictures × 10 iterations
    // in 0.5 s gives 0.25 ms.
    state.counters["per picture"] =
        benchmark::Counter(double(tiny.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BatchRunOverhead)->Unit(benchmark::kMillisecond)->UseRealTime();

PictureOptions profileOptions(int profile, const QString& out) {
    PictureOptions options;
    options.OutputDir = out;
    options.NamePrefix = QStringLiteral("R8P_");
    options.quality = 90;
    switch (profile) {
    case 0:
        options.render.size = TargetSize{800, 800};
        options.render.fit = FitMode::Canvas;
        options.profileName = QStringLiteral("main");
        break;
    case 1:
        options.render.size = TargetSize{750, 0};
        options.profileName = QStringLiteral("detail");
        break;
    // Every index other than 0 and 1 falls back to the thumbnail profile.
    default:
        options.render.size = TargetSize{220, 0};
        options.profileName = QStringLiteral("thumb");
        break;
    }
    // This overwrites the OutputDir set above with a per-profile subfolder. The three profiles
    // share the R8P_ prefix, so separate folders keep them from overwriting one another.
    options.OutputDir = out + QLatin1Char('/') + options.profileName;
    QDir().mkpath(options.OutputDir);
    return options;
}

void runProfiles(const QStringList& entries, const QList<int>& which, const QString& out) {
    BatchRun run(
        entries, OutputFormat::Jpg, [&](int, int p) { return profileOptions(which[p], out); }, int(which.size()));
    QEventLoop loop;
    QObject::connect(&run, &BatchRun::finished, &loop, &QEventLoop::quit);
    run.start();
    loop.exec();
    // One output per photo per profile: 24 × 3 = 72 for the combined run, 24 for each single run.
    if (run.writtenCount() != entries.size() * which.size())
        qFatal("the run wrote %d of %d outputs", run.writtenCount(), int(entries.size() * which.size()));
}

void BM_ThreeProfiles(benchmark::State& state) {
    const QStringList& photos = pictures().photos;
    const bool together = state.range(0) != 0;
    for (auto _ : state) {
        // In the /0 case, all three separate runs share this folder; their profile subfolders keep
        // them apart.
        QTemporaryDir out;
        if (together) {
            runProfiles(photos, {0, 1, 2}, out.path());
        } else {
            for (int p = 0; p < 3; ++p)
                runProfiles(photos, {p}, out.path());
        }
    }
    state.counters["photos/s"] =
        benchmark::Counter(double(photos.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreeProfiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    // An already-set platform is respected; otherwise offscreen avoids needing a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
