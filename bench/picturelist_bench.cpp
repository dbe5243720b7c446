// Picture list benchmarks (Google Benchmark) on the offscreen platform:
//   bench/picturelist_bench
// The folder of 10,000 pictures is made once in a temporary folder (empty files: adding
// looks at names only).

#include "picturelist/picture_list_controller.h"
#include "picturelist/picture_list_model.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kListed = 10000;
constexpr int kInFolder = 10000;

const QString& pictureFolder() {
    static QTemporaryDir dir;
    static const bool made = [] {
        for (int i = 0; i < kInFolder; ++i) {
            QFile f(dir.filePath(QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
            if (!f.open(QIODevice::WriteOnly))
                return false;
        }
        return true;
    }();
    static const QString path = made ? dir.path() : QString();
    return path;
}

QStringList listedPaths(int n) {
    QStringList paths;
    paths.reserve(n);
    for (int i = 0; i < n; ++i)
        paths.append(QStringLiteral("/home/seller/shop/q%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    return paths;
}

// Adding a folder of 10,000 pictures to a list of 10,000: listing the folder, the name
// rule and the duplicate rule.
void BM_AddFolderToList(benchmark::State& state) {
    const QString folder = pictureFolder();
    const QStringList listed = listedPaths(kListed);
    for (auto _ : state) {
        state.PauseTiming();
        mevo::PictureListModel model;
        model.appendUnique(listed);
        state.ResumeTiming();
        model.appendUnique(mevo::picturesInFolder(folder));
        benchmark::DoNotOptimize(model.count());
        if (model.count() != kListed + kInFolder)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_AddFolderToList)->Unit(benchmark::kMillisecond);

// The same into a shown list view, including the view's update.
void BM_AddFolderToShownList(benchmark::State& state) {
    const QString folder = pictureFolder();
    const QStringList listed = listedPaths(kListed);
    for (auto _ : state) {
        state.PauseTiming();
        mevo::PictureListModel model;
        model.appendUnique(listed);
        QListView view;
        view.setUniformItemSizes(true);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setTextElideMode(Qt::ElideLeft);
        view.resize(141, 362);
        view.setModel(&model);
        view.show();
        QApplication::processEvents();
        state.ResumeTiming();
        model.appendUnique(mevo::picturesInFolder(folder));
        view.setCurrentIndex(model.index(model.count() - 1));
        view.viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AddFolderToShownList)->Unit(benchmark::kMillisecond);

// The duplicate rule alone: 10,000 candidates that are all listed already.
void BM_DuplicatesRefused(benchmark::State& state) {
    mevo::PictureListModel model;
    const QStringList listed = listedPaths(kListed);
    model.appendUnique(listed);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.appendUnique(listed).skippedDuplicates);
}
BENCHMARK(BM_DuplicatesRefused)->Unit(benchmark::kMillisecond);

// Deleting and restoring in a shown list of 20,000: a block of half the list, or every
// other entry (10,000 separate removals and insertions).
void BM_DeleteRestore20000(benchmark::State& state) {
    const bool scattered = state.range(0) != 0;
    mevo::PictureListModel model;
    model.appendUnique(listedPaths(2 * kListed));
    QListView view;
    view.setUniformItemSizes(true);
    view.resize(141, 362);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();
    QList<int> rows;
    for (int r = 0; r < 2 * kListed; ++r) {
        if (scattered ? r % 2 == 1 : r >= kListed / 2 && r < kListed / 2 + kListed)
            rows.append(r);
    }
    for (auto _ : state) {
        model.removeRecorded(rows);
        QApplication::processEvents();
        model.restoreDeleted();
        view.viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DeleteRestore20000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One screen of a shown list of 20,000 after a jump of the scroll bar: what scrolling costs.
void BM_ScrollFrame20000(benchmark::State& state) {
    mevo::PictureListModel model;
    model.appendUnique(listedPaths(2 * kListed));
    QListView view;
    view.setUniformItemSizes(true);
    view.setTextElideMode(Qt::ElideLeft);
    view.resize(141, 362);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 7919) % (bar->maximum() + 1));
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollFrame20000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
