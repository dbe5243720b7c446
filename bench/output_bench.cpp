// The output settings' costs on the corpus photos (bench/corpus/make-corpus.sh; MEVO_CORPUS_DIR,
// else build/corpus; without it, eight photo-like pictures are made):
//   BM_Encode600/<format>/<cap KB>   every photo fitted to 600 px wide (job A's size) and
//                                    encoded at quality 100: JPEG (0) or WebP (1), without a
//                                    cap (0) or under one; counters: encodes, kilobytes and
//                                    time per picture
//   BM_LoadAndFit600/<profile>       decode and fit of every photo as it is (0) and with an
//                                    Adobe RGB profile embedded in the same file (1): what the
//                                    conversion to sRGB costs a picture
//   BM_DecodeFullSize/<profile>      the same at full size (the viewer's and a no-resize run's case)

#include "engine/encoders.h"
#include "engine/loadfit.h"
#include "engine/output_encoder.h"
#include "engine/picture_decoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <random>

namespace {

struct Inputs {
    QTemporaryDir dir;
    QStringList photos;   // as they are
    QStringList tagged;   // the same files with an Adobe RGB profile embedded
    QList<QImage> fitted; // every photo fitted to 600 px wide
};

Inputs* inputs = nullptr;

QByteArray adobeRgb() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// The file with the profile embedded and nothing else changed: an APP2 segment after a
// JPEG's SOI, an iCCP chunk after a PNG's IHDR.
QByteArray withProfile(const QByteArray& file, const QByteArray& icc) {
    if (file.startsWith("\xFF\xD8")) {
        const QByteArray payload = QByteArray("ICC_PROFILE\0\x01\x01", 14) + icc;
        const int length = int(payload.size()) + 2;
        return file.left(2) + QByteArray("\xFF\xE2", 2) + QByteArray(1, char(length >> 8)) +
               QByteArray(1, char(length & 0xFF)) + payload + file.mid(2);
    }
    const QByteArray body = QByteArray("iCCPICC\0\0", 9) + qCompress(icc).mid(4);
    const QByteArray chunk = be32(quint32(body.size() - 4)) + body + be32(crc32(body));
    return file.left(33) + chunk + file.mid(33);
}

QImage madePhoto(int seed) {
    QImage img(3000, 2000, QImage::Format_RGB32);
    std::mt19937 rng{unsigned(seed)};
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng() % 24);
            row[x] = qRgb((x * 200) / 3000 + n, (y * 200) / 2000 + n, ((x + y * seed) % 500) / 3 + n);
        }
    }
    return img;
}

void setUp() {
    inputs = new Inputs;
    QString corpus = qEnvironmentVariable("MEVO_CORPUS_DIR");
    if (corpus.isEmpty())
        corpus = QStringLiteral(MEVO_SOURCE_DIR "/build/corpus");
    for (const QString& name : QDir(corpus).entryList({QStringLiteral("j*.jpg"), QStringLiteral("p*.png")},
                                                      QDir::Files, QDir::Name))
        inputs->photos << QDir(corpus).filePath(name);
    if (inputs->photos.isEmpty()) {
        for (int i = 1; i <= 8; ++i) {
            inputs->photos << inputs->dir.filePath(QStringLiteral("made%1.jpg").arg(i));
            mevo::SaveAsJpeg(madePhoto(i), inputs->photos.back(), 92);
        }
    }
    const QByteArray icc = adobeRgb();
    mevo::RenderSettings at600;
    at600.size = mevo::TargetSize{600, 0};
    for (const QString& photo : inputs->photos) {
        QFile f(photo);
        f.open(QIODevice::ReadOnly);
        const QString tagged = inputs->dir.filePath(QStringLiteral("tagged-") + QFileInfo(photo).fileName());
        QFile out(tagged);
        out.open(QIODevice::WriteOnly);
        out.write(withProfile(f.readAll(), icc));
        inputs->tagged << tagged;
        inputs->fitted << mevo::LoadAndFit(photo, at600).image;
    }
}

// Seconds per picture, shown with its unit ("12.3ms").
benchmark::Counter perPicture(qint64 pictures) {
    return benchmark::Counter(double(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Encode600(benchmark::State& state) {
    mevo::EncodeOptions o;
    o.format = state.range(0) == 0 ? mevo::OutputFormat::Jpg : mevo::OutputFormat::Webp;
    o.quality = 100;
    o.maxKb = int(state.range(1));
    qint64 encodes = 0, pictures = 0, bytes = 0;
    for (auto _ : state) {
        for (const QImage& picture : inputs->fitted) {
            const mevo::EncodedPicture e = mevo::encodePicture(picture, o);
            encodes += e.encodes;
            bytes += e.bytes.size();
            ++pictures;
        }
    }
    state.counters["encodes/picture"] = double(encodes) / double(pictures);
    state.counters["KB/picture"] = double(bytes) / 1024.0 / double(pictures);
    state.counters["time/picture"] = perPicture(pictures);
}

void BM_LoadAndFit600(benchmark::State& state) {
    const QStringList& files = state.range(0) ? inputs->tagged : inputs->photos;
    mevo::RenderSettings at600;
    at600.size = mevo::TargetSize{600, 0};
    qint64 pictures = 0;
    for (auto _ : state)
        for (const QString& file : files) {
            benchmark::DoNotOptimize(mevo::LoadAndFit(file, at600));
            ++pictures;
        }
    state.counters["time/picture"] = perPicture(pictures);
}

void BM_DecodeFullSize(benchmark::State& state) {
    const QStringList& files = state.range(0) ? inputs->tagged : inputs->photos;
    qint64 pictures = 0;
    for (auto _ : state)
        for (const QString& file : files) {
            benchmark::DoNotOptimize(mevo::decodePictureFile(file));
            ++pictures;
        }
    state.counters["time/picture"] = perPicture(pictures);
}

BENCHMARK(BM_Encode600)
    ->ArgsProduct({{0, 1}, {0, 100, 50, 25}})
    ->ArgNames({"webp", "capKB"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndFit600)->Arg(0)->Arg(1)->ArgName("profile")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFullSize)->Arg(0)->Arg(1)->ArgName("profile")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete inputs;
    return 0;
}
