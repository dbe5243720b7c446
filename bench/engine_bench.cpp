// The engine's speed figures on one 4000 x 3000 photo:
//   LoadAndFit to 600 px wide           vs  a full-size decode of the same file   (<= 0.4 x)
//   whole pipeline + JPEG encode        vs  LoadAndFit + JPEG encode              (<= 1.25 x)
//   FastBlur radius 500                 vs  radius 1                              (<= 1.3 x)
//   AdjustColors                        in megapixels per second                  (>= 300)
//   Sharpen600                          the unsharp mask on a 600 x 450 picture
//
// The photo comes from MEVO_BENCH_PHOTO (for instance a file of the corpus built by
// bench/corpus/make-corpus.sh, large/l01-tree.jpg); without it a photo-like picture is made.
// MEVO_BENCH_FRAME and MEVO_BENCH_WATERMARK name the border and watermark PNGs
// (corpus assets/frame.png and assets/watermark.png); without them they are made too.

#include "engine/cimage.h"
#include "engine/colors.h"
#include "engine/encoders.h"
#include "engine/loadfit.h"
#include "engine/marks.h"
#include "engine/picture_decoder.h"
#include "engine/pipeline.h"
#include "engine/resample.h"
#include "engine/sharpen.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

struct Inputs {
    QTemporaryDir dir;
    QString photo, frame, watermark;
    QImage fullSize; // the photo decoded at full size, for the blur and colour figures
};

Inputs* inputs = nullptr;

QImage madePhoto() {
    // Gradients with fine noise: roughly the entropy of a real photo.
    QImage img(4000, 3000, QImage::Format_RGB32);
    std::mt19937 rng(1);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng() % 24);
            row[x] = qRgb((x * 200) / 4000 + n, (y * 200) / 3000 + n, ((x + y) % 500) / 3 + n);
        }
    }
    return img;
}

QString pathOr(const char* variable, const QString& fallback, const std::function<QImage()>& make) {
    const QString given = qEnvironmentVariable(variable);
    if (!given.isEmpty())
        return given;
    make().save(fallback);
    return fallback;
}

void setUp() {
    inputs = new Inputs;
    inputs->photo = qEnvironmentVariable("MEVO_BENCH_PHOTO");
    if (inputs->photo.isEmpty()) {
        inputs->photo = inputs->dir.filePath("photo.jpg");
        mevo::SaveAsJpeg(madePhoto(), inputs->photo, 92);
    }
    inputs->frame = pathOr("MEVO_BENCH_FRAME", inputs->dir.filePath("frame.png"), [] {
        QImage f(800, 600, QImage::Format_ARGB32);
        f.fill(Qt::transparent);
        QPainter p(&f);
        p.setPen(QPen(QColor(128, 0, 0), 40));
        p.drawRect(f.rect());
        return f;
    });
    inputs->watermark = pathOr("MEVO_BENCH_WATERMARK", inputs->dir.filePath("watermark.png"), [] {
        QImage w(120, 40, QImage::Format_ARGB32);
        w.fill(qRgba(255, 255, 255, 90));
        return w;
    });
    inputs->fullSize = mevo::decodePictureFile(inputs->photo).image;
}

mevo::RenderSettings at600() {
    mevo::RenderSettings s;
    s.size = mevo::TargetSize{600, 0};
    return s;
}

mevo::RenderSettings fullSettings() {
    mevo::RenderSettings s;
    s.size = mevo::TargetSize{600, 0};
    s.ColorMode = mevo::WeakenBlue; // the "复古(暗黄)" preset
    s.AdjustAmount = 150;
    s.BorderImagePath = inputs->frame;
    s.MarkImagePath = inputs->watermark;
    s.imageMarkOn = true;
    s.imagePosition = mevo::MarkPosition::BottomRight;
    s.textMarkOn = true;
    s.textPosition = mevo::MarkPosition::TopRight;
    s.textMarkStyle.Text = QStringLiteral("Mevo图片批处理");
    s.textMarkStyle.Size = 9;
    s.textMarkStyle.Font = QStringLiteral("WenQuanYi Micro Hei");
    return s;
}

void BM_DecodeFullSize(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(mevo::decodePictureFile(inputs->photo));
}

// The two halves of LoadAndFit: the DCT-scaled decode, then the resampling.
void BM_DecodeScaledFor600(benchmark::State& state) {
    const mevo::DecodeSizeHint hint = [](QSize source) {
        return QSize(600, 600 * source.height() / source.width());
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(mevo::decodePictureFile(inputs->photo, hint));
}

void BM_Resample2xTo600(benchmark::State& state) {
    const QImage half = mevo::resampleLanczos3(inputs->fullSize, inputs->fullSize.size() / 2);
    const QSize target(600, 600 * half.height() / half.width());
    for (auto _ : state)
        benchmark::DoNotOptimize(mevo::resampleLanczos3(half, target));
}

void BM_LoadAndFit600(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(mevo::LoadAndFit(inputs->photo, at600()));
}

void BM_LoadAndFit600_Encode(benchmark::State& state) {
    for (auto _ : state) {
        const mevo::LoadResult r = mevo::LoadAndFit(inputs->photo, at600());
        benchmark::DoNotOptimize(mevo::encodeJpeg(r.image, 100));
    }
}

void BM_Pipeline600_Encode(benchmark::State& state) {
    const mevo::RenderSettings settings = fullSettings();
    for (auto _ : state) {
        const mevo::RenderResult r = mevo::renderPicture(inputs->photo, settings);
        if (!r.ok)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(mevo::encodeJpeg(r.image, 100));
    }
}

// Border, picture watermark and text on a 600 px picture, each stage alone (range 0: 1 border,
// 2 picture watermark, 4 text; 7 all three).
void BM_DrawMarks600(benchmark::State& state) {
    mevo::RenderSettings s = fullSettings();
    const int stages = int(state.range(0));
    if (!(stages & 1))
        s.BorderImagePath.clear();
    s.imageMarkOn = (stages & 2) != 0;
    s.textMarkOn = (stages & 4) != 0;
    const QImage base = mevo::resampleLanczos3(inputs->fullSize, QSize(600, 450));
    for (auto _ : state) {
        QImage surface = base.copy();
        benchmark::DoNotOptimize(mevo::DrawMarks(surface, s));
    }
}

// The unsharp mask on a 600 px picture (every strength costs the same).
void BM_Sharpen600(benchmark::State& state) {
    const QImage base = mevo::resampleLanczos3(inputs->fullSize, QSize(600, 450));
    for (auto _ : state) {
        state.PauseTiming();
        QImage surface = base.copy();
        state.ResumeTiming();
        benchmark::DoNotOptimize(mevo::sharpenSurface(surface, mevo::Sharpen::Normal));
    }
}

void BM_FastBlur(benchmark::State& state) {
    mevo::Cimage buffer;
    for (auto _ : state) {
        state.PauseTiming();
        buffer.LoadFromSurface(inputs->fullSize);
        state.ResumeTiming();
        benchmark::DoNotOptimize(buffer.FastBlur(int(state.range(0))));
    }
    state.SetItemsProcessed(state.iterations() * inputs->fullSize.width() * inputs->fullSize.height());
}

void BM_AdjustColors(benchmark::State& state) {
    QImage img = inputs->fullSize.copy();
    for (auto _ : state) {
        mevo::AdjustColors(img, mevo::MoreContrast, 60);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * img.width() * img.height());
}

BENCHMARK(BM_DecodeFullSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeScaledFor600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample2xTo600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndFit600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndFit600_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pipeline600_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMarks600)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sharpen600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastBlur)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustColors)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the text watermark
    benchmark::Initialize(&argc, argv);
    setUp();
    if (inputs->fullSize.isNull()) {
        fprintf(stderr, "cannot decode %s\n", qPrintable(inputs->photo));
        return 1;
    }
    fprintf(stderr, "photo %s (%dx%d)\n", qPrintable(inputs->photo), inputs->fullSize.width(),
            inputs->fullSize.height());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete inputs;
    return 0;
}
