// mevobatch-cli's command line read as the program reads it: profiles, the order of flags,
// saving a profile, the rule flags and the intake with subfolders.

#include "../batch/qstring_print.h"

#include "batch/profile.h"
#include "cli/cli_options.h"
#include "cli/intake.h"
#include "core/settings_store.h"
#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

// Parses command lines in process against a settings file, a program folder and a profiles folder,
// all inside a temporary folder.
class CliOptionsTest : public ::testing::Test {
protected:
    mevotest::TempDir dir;
    SettingsStore settings{dir.file(QStringLiteral("config/mevobatch.ini"))};
    QString profiles = dir.file(QStringLiteral("config/profiles"));
    QString program = dir.mkdir(QStringLiteral("home"));

    // The stored settings and the profile files can both be prepared before each parse.
    ParsedCommandLine parse(const QStringList& arguments) {
        return parseCommandLine(arguments, settings, program, profiles);
    }

    // A profile named N is stored as profiles/N.ini.
    void store(const QString& name, const QByteArray& text) {
        dir.write(QStringLiteral("config/profiles/") + name + QStringLiteral(".ini"), text);
    }
};

TEST_F(CliOptionsTest, WithoutAProfileTheFlagsGoOverTheStoredSettings) {
    ASSERT_TRUE(settings.setText(Setting::iJPGQ, QStringLiteral("85")));
    ASSERT_TRUE(settings.setText(Setting::sFit, QStringLiteral("canvas")));
    ASSERT_TRUE(settings.setText(Setting::sRuleMin, QStringLiteral("500x500")));
    // With no --profile the flags apply on top of the stored settings, and any setting that the
    // flags leave alone keeps its stored value.
    const ParsedCommandLine r = parse(
        {QStringLiteral("-W"), QStringLiteral("800"), QStringLiteral("--rule-square"),
         QStringLiteral("--rule-max-kb"), QStringLiteral("500"), QStringLiteral("--rule-formats"),
         QStringLiteral("jpg,png"), QStringLiteral("--rule-max"), QStringLiteral("1000X1000"),
         QStringLiteral("--rule-white-bg"), QStringLiteral("--name-template"), QStringLiteral("{sku}_{n:2}"),
         QStringLiteral("--report"), QStringLiteral("r.json"), QStringLiteral("pics")});
    ASSERT_EQ(r.error, QString());
    ASSERT_EQ(r.options.profiles.size(), 1);
    const Profile& p = r.options.profiles.first();
    EXPECT_EQ(p.quality, 85);
    EXPECT_EQ(p.output.fit, FitMode::Canvas);
    // -W given alone gives a height of 0.
    EXPECT_EQ(p.size, (TargetSize{800, 0}));
    const OutputRules& rules = p.output.rules;
    EXPECT_EQ(rules.minSize, QSize(500, 500)) << "from the settings";
    // The upper-case X in 1000X1000 is accepted as well.
    EXPECT_EQ(rules.maxSize, QSize(1000, 1000));
    EXPECT_TRUE(rules.square);
    EXPECT_EQ(rules.maxKb, 500);
    EXPECT_EQ(rules.formats, (QList<OutputFormat>{OutputFormat::Jpg, OutputFormat::Png}));
    EXPECT_TRUE(rules.whiteBackground);
    EXPECT_EQ(p.output.nameTemplate, QStringLiteral("{sku}_{n:2}"));
    // The report path is made absolute and ends in the name that was given.
    EXPECT_TRUE(r.options.reportPath.endsWith(QStringLiteral("/r.json")));
    EXPECT_TRUE(QFileInfo(r.options.reportPath).isAbsolute());
    // There is no note, because no flag here was replaced by a profile.
    EXPECT_TRUE(r.options.notes.isEmpty());
}

// Each --profile is its stored profile with the flags given after it; a flag before a
// --profile is replaced by it (and said so).
TEST_F(CliOptionsTest, EachProfileTakesTheFlagsAfterIt) {
    // 主图 sets canvas, a 500 KB cap, 800 × 800 and the square rule; 详情 sets quality 90, a width of
    // 750 and its own name template.
    store(QStringLiteral("主图"),
          "[Output]\nsFit=canvas\niMaxKB=500\n[Job]\niWidth=800\niHeight=800\nbRuleSquare=1\n");
    store(QStringLiteral("详情"), "[Options]\niJPGQ=90\n[Job]\niWidth=750\nsNameTemplate={sku}_详情\n");
    // In this order, -q 70 comes before both profiles, and --max-kb=300 and -o out follow 主图 only.
    // -rW640 joins -r and -W 640 after both profiles, --text takes the next word as its value, and
    // pics is the picture path.
    const ParsedCommandLine r =
        parse({QStringLiteral("-q"), QStringLiteral("70"), QStringLiteral("--profile"),
               QStringLiteral("主图"), QStringLiteral("--max-kb=300"), QStringLiteral("-o"),
               QStringLiteral("out"), QStringLiteral("--profile=详情"), QStringLiteral("-rW640"),
               QStringLiteral("--text"), QStringLiteral("--profile"), QStringLiteral("pics")});
    ASSERT_EQ(r.error, QString());
    const CliOptions& o = r.options;
    ASSERT_EQ(o.profiles.size(), 2);
    const Profile& main = o.profiles[0];
    const Profile& detail = o.profiles[1];
    EXPECT_EQ(main.name, QStringLiteral("主图"));
    EXPECT_EQ(detail.name, QStringLiteral("详情"));
    EXPECT_EQ(main.output.fit, FitMode::Canvas);
    EXPECT_EQ(main.output.maxKb, 300) << "given after it";
    EXPECT_EQ(main.quality, 100) << "-q came before the profile, which replaces it";
    EXPECT_TRUE(main.output.rules.square);
    EXPECT_EQ(main.size, (TargetSize{640, 0})) << "-W after both profiles changes both";
    // 640 with a height of 0, as with -W given alone above.
    EXPECT_EQ(detail.size, (TargetSize{640, 0}));
    EXPECT_EQ(detail.output.maxKb, 0) << "--max-kb came before this profile";
    EXPECT_EQ(detail.quality, 90);
    EXPECT_EQ(detail.output.nameTemplate, QStringLiteral("{sku}_详情"));
    // "--profile" here is the text of --text, not a third profile.
    EXPECT_TRUE(main.textMarkOn);
    EXPECT_EQ(detail.textMark.Text, QStringLiteral("--profile"));
    EXPECT_TRUE(o.recursive);
    EXPECT_EQ(o.outputDir, QStringLiteral("out"));
    EXPECT_EQ(o.paths, QStringList{QStringLiteral("pics")});
    // The single note names the replaced flag together with its value.
    ASSERT_EQ(o.notes.size(), 1);
    EXPECT_TRUE(o.notes.first().contains(QStringLiteral("-q 70"))) << o.notes.first().toStdString();
}

TEST_F(CliOptionsTest, AProfilesBrokenKeysAreReportedAndItsOwnWatermarkCounts) {
    dir.write(QStringLiteral("home/sy/m.png"), "a watermark");
    // iWidht is not a key the program knows; the watermark path sy/m.png is relative.
    store(QStringLiteral("p"), "[Job]\niWidht=800\nbImageMark=1\nsMark=sy/m.png\niMarkPos=0\n");
    const ParsedCommandLine r =
        parse({QStringLiteral("--profile"), QStringLiteral("p"), QStringLiteral("--mark-pos"),
               QStringLiteral("4"), QStringLiteral("pics")});
    // --mark-pos 4, given after the profile, replaces its iMarkPos of 0.
    ASSERT_EQ(r.error, QString()) << "--mark-pos needs a watermark, which the profile has";
    ASSERT_EQ(r.options.profileProblems.size(), 1);
    EXPECT_TRUE(r.options.profileProblems.first().contains(QStringLiteral("iWidht")));
    EXPECT_TRUE(r.options.profileProblems.first().contains(profileFilePath(profiles, QStringLiteral("p"))));
    const Profile& p = r.options.profiles.first();
    // A relative watermark path is joined to the program folder.
    EXPECT_EQ(p.markPath, program + QStringLiteral("/sy/m.png"));
    EXPECT_EQ(p.imagePosition, 4);
    EXPECT_EQ(p.size, TargetSize{}) << "the broken key left the width alone";
}

TEST_F(CliOptionsTest, UsageErrors) {
    store(QStringLiteral("p"), "[Job]\niWidth=800\n");
    store(QStringLiteral("q"), "[Job]\niWidth=750\n");
    store(QStringLiteral("no border"), "[Job]\nsBorder=/nowhere/frame.png\n");
    // Each case pairs a command line with a piece of text that its error must contain.
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{"--profile", "missing", "pics"}, "missing"},
        {{"--profile", "../p", "pics"}, ".."},
        {{"--profile", "p", "--profile", "p", "pics"}, "more than once"},
        {{"--profile", "p", "-W", "0", "-H", "0", "pics"}, "图片尺寸不能同时为0！"},
        {{"--profile", "no border", "pics"}, "/nowhere/frame.png"},
        {{"--profile", "p", "--text-pos", "2", "pics"}, "need --text"},
        {{"--rule-min", "800", "pics"}, "--rule-min"},
        {{"--rule-max", "0x100", "pics"}, "--rule-max"},
        {{"--rule-formats", "jpg,gif", "pics"}, "--rule-formats"},
        {{"--name-template", "{sku}_{nr}", "pics"}, "{nr}"},
        {{"--save-profile", "a/b"}, "/"},
        {{"--save-profile", "p"}, "--force"},
        {{"--save-profile", "x", "--profile", "p", "--profile", "q"}, "at most one --profile"},
        {{"--force", "pics"}, "--force needs --save-profile"},
        {{"--profile", "p"}, "no pictures given"},
    };
    // A parse that succeeds gives an empty error, which contains none of these texts, so that case
    // fails.
    for (const auto& c : cases) {
        const ParsedCommandLine r = parse(c.arguments);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says)))
            << c.arguments.join(QLatin1Char(' ')).toStdString() << ": " << r.error.toStdString();
    }
    // Replacing a stored profile succeeds once --force is given.
    EXPECT_EQ(parse({QStringLiteral("--save-profile"), QStringLiteral("p"), QStringLiteral("--force")}).error,
              QString());
    EXPECT_EQ(parse({QStringLiteral("--save-profile"), QStringLiteral("new")}).error, QString())
        << "saving alone needs no pictures";
}

// -r lists the subfolders' pictures with their folders below the folder given.
TEST_F(CliOptionsTest, RecursiveIntakeKeepsTheRelativeFolders) {
    // The files hold only "x", so intake goes by their names: the .txt entry is skipped and the
    // others are listed as pictures.
    const QString root = dir.mkdir(QStringLiteral("photos"));
    for (const char* name : {"a.jpg", "鞋/红色/01.jpg", "鞋/02.png", "鞋/notes.txt"})
        dir.write(QStringLiteral("photos/") + QString::fromUtf8(name), "x");
    const QString single = dir.write(QStringLiteral("single.jpg"), "x");

    // Without the recursive flag, the subfolder 鞋 counts as one skipped entry and is not read.
    const Intake flat = collectPictures({root, single});
    EXPECT_EQ(flat.entries, (QStringList{root + QStringLiteral("/a.jpg"), single}));
    EXPECT_EQ(flat.relativeFolders, (QStringList{QString(), QString()}));
    EXPECT_EQ(flat.folders.first().skipped, 1) << "the subfolder";

    // When recursive, a folder's own pictures come before those of its subfolders, 鞋 comes before
    // 鞋/红色, and the paths keep the order they were given in.
    const Intake tree = collectPictures({root, single, root + QStringLiteral("/鞋")}, true);
    EXPECT_EQ(tree.entries, (QStringList{root + QStringLiteral("/a.jpg"), root + QStringLiteral("/鞋/02.png"),
                                         root + QStringLiteral("/鞋/红色/01.jpg"), single}))
        << "the second folder adds nothing new";
    // Each entry's folder is relative to the folder that was given; it is empty for pictures at
    // the top and for a single file.
    EXPECT_EQ(tree.relativeFolders,
              (QStringList{QString(), QStringLiteral("鞋"), QStringLiteral("鞋/红色"), QString()}));
    // Only notes.txt is skipped; the subfolders are read and not counted.
    EXPECT_EQ(tree.folders.first().skipped, 1) << "notes.txt; the subfolders were read";
}

} // namespace
