// A run over several profiles: one decoding shared where the sizes allow it, each output
// the bytes a run of its profile alone writes; relative folders, name templates and rules.

#include "batch/batch_run.h"
#include "batch/name_template.h"
#include "batch/output_rules.h"
#include "qstring_print.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

// Returns an empty array when the file cannot be opened, so a missing output reads as no bytes
// instead of stopping the test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The spy is attached before start(), so a finished signal sent during start() itself is already
// recorded, and the wait of up to 120 s happens only when none was. A failed ASSERT here returns
// from this helper alone, and the caller's later checks still run.
void runToEnd(BatchRun& run) {
    QSignalSpy finished(&run, &BatchRun::finished);
    ASSERT_TRUE(run.start()) << run.startError().toStdString();
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait(120000));
    }
}

// Three sources of different kinds and sizes, and two profiles that differ in size, fit, format
// and name prefix, shared by the tests below.
class ProfilesRun : public ::testing::Test {
protected:
    mevotest::TempDir dir;
    QStringList sources;
    PictureOptions main, detail;

    void SetUp() override {
        dir.mkdir(QStringLiteral("src"));
        sources << dir.file(QStringLiteral("src/a.jpg")) << dir.file(QStringLiteral("src/b.png"))
                << dir.file(QStringLiteral("src/c.jpg"));
        // a.jpg is 2000 × 1500, b.png is 1200 × 900 with alpha 150 of 255, and c.jpg is a 1600 ×
        // 1600 square.
        mevotest::savePicture(mevotest::quadrantImage(2000, 1500), sources[0], 92);
        QImage cut(1200, 900, QImage::Format_ARGB32);
        cut.fill(QColor(30, 120, 200, 150));
        mevotest::savePicture(cut, sources[1]);
        mevotest::savePicture(mevotest::quadrantImage(1600, 1600), sources[2], 92);

        // main is an 800 × 800 canvas in JPEG at quality 90; detail is 750 wide with a free
        // height, in PNG and keeping transparency.
        main.profileName = QStringLiteral("主图");
        main.render.size = TargetSize{800, 800};
        main.render.fit = FitMode::Canvas;
        main.quality = 90;
        detail.profileName = QStringLiteral("详情图");
        detail.render.size = TargetSize{750, 0};
        detail.format = OutputFormat::Png;
        detail.render.keepTransparency = true;
        detail.NamePrefix = QStringLiteral("D_");
        main.NamePrefix = QStringLiteral("M_");
    }

    // Every profile writes into out/<profileName>, so the outputs of different profiles never
    // share a folder. The callback gets a picture index and a profile index p and returns a copy
    // of profile p with its folder set, creating that folder first. When decodes is given it
    // receives the number of decodings the run made.
    QString runProfiles(const QList<PictureOptions>& profiles, const QString& name, int* decodes = nullptr) {
        const QString out = dir.mkdir(name);
        BatchRun run(
            sources, OutputFormat::Jpg,
            [&](int, int p) {
                PictureOptions o = profiles[p];
                o.OutputDir = out + QLatin1Char('/') + o.profileName;
                QDir().mkpath(o.OutputDir);
                return o;
            },
            int(profiles.size()), {}, 2);
        runToEnd(run);
        if (decodes)
            *decodes = run.decodeCount();
        // Each source is written once for each profile: 3 sources × 2 profiles gives 6 files.
        EXPECT_EQ(run.writtenCount(), sources.size() * profiles.size());
        return out;
    }
};

TEST_F(ProfilesRun, OneDecodingServesBothProfilesAndEachOutputIsItsOwnRunsBytes) {
    int decodes = 0;
    // The shared run comes first; each profile then runs alone into its own folder, so that the
    // files can be compared byte for byte.
    const QString both = runProfiles({main, detail}, QStringLiteral("both"), &decodes);
    EXPECT_EQ(decodes, 3) << "each picture decoded once for both profiles";
    const QString onlyMain = runProfiles({main}, QStringLiteral("main"));
    const QString onlyDetail = runProfiles({detail}, QStringLiteral("detail"));
    for (const auto& [folder, alone] :
         {std::pair{QStringLiteral("主图"), onlyMain}, std::pair{QStringLiteral("详情图"), onlyDetail}}) {
        // Both runs name files the same way, so each name listed in the shared run is looked up in
        // the matching folder of the single run.
        const QStringList names = QDir(both + QLatin1Char('/') + folder).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(names.size(), 3) << folder.toStdString();
        for (const QString& name : names)
            EXPECT_EQ(readAll(both + QLatin1Char('/') + folder + QLatin1Char('/') + name),
                      readAll(alone + QLatin1Char('/') + folder + QLatin1Char('/') + name))
                << name.toStdString();
    }
    // M_0000 is a.jpg placed on the 800 × 800 canvas; D_0001 is b.png scaled to 750 wide: 900 ×
    // 750 / 1200 = 562.5, kept as 562.
    EXPECT_EQ(QImage(both + QStringLiteral("/主图/M_0000.jpg")).size(), QSize(800, 800));
    EXPECT_EQ(QImage(both + QStringLiteral("/详情图/D_0001.png")).size(), QSize(750, 562));
    EXPECT_TRUE(QImage(both + QStringLiteral("/详情图/D_0001.png")).hasAlphaChannel());

    // A thumbnail needs a smaller JPEG decoding than the main picture: its own decoding then.
    PictureOptions thumb;
    thumb.profileName = QStringLiteral("缩略图");
    thumb.render.size = TargetSize{100, 0};
    // The thumbnail sets only a name and a width of 100, so its other options are the defaults;
    // this run overwrites decodes.
    runProfiles({main, thumb}, QStringLiteral("thumbs"), &decodes);
    EXPECT_EQ(decodes, 5) << "the two JPEGs twice, the PNG once";
}

TEST_F(ProfilesRun, FoldersAreKeptAndNamesComeFromTheTemplate) {
    // Both sources sit two folders deep, and that folder is created before the pictures are saved
    // into it.
    sources.clear();
    for (const char* name : {"A123_front.jpg", "A123_back.jpg"})
        sources << dir.file(QStringLiteral("src/鞋/红色/") + QLatin1String(name));
    QDir().mkpath(dir.file(QStringLiteral("src/鞋/红色")));
    for (const QString& s : sources)
        mevotest::savePicture(mevotest::solidImage(400, 300, Qt::red), s);
    const QString out = dir.mkdir(QStringLiteral("out"));
    PictureOptions o;
    o.OutputDir = out;
    // For A123_front.jpg and A123_back.jpg this template gives A123 and a two-digit counter
    // starting at 01, as the check below expects.
    o.nameTemplate = QStringLiteral("{sku}_{n:2}");
    o.render.size = TargetSize{200, 0};
    BatchRun run(
        sources, OutputFormat::Jpg, [&](int) { return o; }, {}, 1);
    // One relative folder for each source, in source order; the outputs go into that same folder
    // below OutputDir.
    run.setRelativeFolders({QStringLiteral("鞋/红色"), QStringLiteral("鞋/红色")});
    runToEnd(run);
    EXPECT_EQ(QDir(out + QStringLiteral("/鞋/红色")).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("A123_01.jpg"), QStringLiteral("A123_02.jpg")}));
}

// A photo on white and one on grey, a small one and one within its cap.
TEST(OutputRules, EachRuleIsCheckedAndSaysWhatItFound) {
    // A 900 × 900 white picture with a 500 × 500 red square at its centre, so every edge pixel is
    // white.
    QImage onWhite(900, 900, QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    {
        QPainter p(&onWhite);
        p.fillRect(200, 200, 500, 500, QColor(180, 30, 30));
    }
    QImage onGrey = onWhite;
    {
        QPainter p(&onGrey);
        // 60-pixel grey bands over the top and the bottom put grey on the edges and leave the rest
        // as it was.
        p.fillRect(0, 0, 900, 60, QColor(150, 150, 150));
        p.fillRect(0, 840, 900, 60, QColor(150, 150, 150));
    }
    // Five rules are set, which gives the five checks counted below.
    OutputRules rules;
    rules.minSize = QSize(800, 800);
    rules.square = true;
    rules.maxKb = 500;
    rules.formats = {OutputFormat::Jpg, OutputFormat::Png};
    rules.whiteBackground = true;

    // Collects the rule texts of the unmet checks, in the order in which checkOutput returned
    // them.
    auto broken = [](const QList<RuleCheck>& checks) {
        QStringList names;
        for (const RuleCheck& c : checks)
            if (!c.met)
                names << c.rule;
        return names;
    };
    // 480 KB is under the 500 KB cap, and 900 × 900 is square and at least 800 wide and high; JPG
    // is in the list and the edges are white, so nothing is broken.
    EXPECT_TRUE(broken(checkOutput(rules, onWhite, 480 * 1024, OutputFormat::Jpg)).isEmpty());
    EXPECT_EQ(checkOutput(rules, onWhite, 480 * 1024, OutputFormat::Jpg).size(), 5);
    EXPECT_EQ(broken(checkOutput(rules, onGrey, 480 * 1024, OutputFormat::Jpg)),
              QStringList{QStringLiteral("白色背景(边缘至少90%接近白色)")});
    const QImage small = onWhite.scaled(500, 500);
    // The 500 × 500 copy, at 600 KB and as WebP, breaks the size, file-size and format rules but
    // stays square with white edges.
    EXPECT_EQ(broken(checkOutput(rules, small, 600 * 1024, OutputFormat::Webp)),
              (QStringList{QStringLiteral("至少800×800像素"), QStringLiteral("不超过500KB"),
                           QStringLiteral("格式为JPG/PNG")}));
    // Default rules produce no check, even for a 1-byte BMP.
    EXPECT_TRUE(checkOutput(OutputRules{}, small, 1, OutputFormat::Bmp).isEmpty()) << "no rules, no checks";
}

} // namespace
