// Output profiles as files, names from a template, and the example profiles.

#include "batch/name_template.h"
#include "batch/profile.h"
#include "core/settings_store.h"
#include "qstring_print.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

// Returns an empty array when the file can't be opened, so a missing file is visible in the
// comparisons.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A profile with every value away from its default.
Profile everythingChanged() {
    // Because every field differs from Profile{}, a value the file code drops or resets shows up
    // as inequality in the round-trip tests.
    Profile p;
    p.resize = false;
    p.size = TargetSize{800, 750};
    p.colorMode = 8;
    p.adjustAmount = -150;
    p.blurAmount = 3;
    p.rotateMode = 5;
    p.borderPath = QStringLiteral("/x/bk/红色相框.png");
    p.textMarkOn = true;
    // The text starts and ends with spaces and holds quotes and a tab, to exercise quoting in the
    // file text.
    p.textMark = {QStringLiteral("  包邮 \"热卖\"\t第1名 "), 14, 0x00336699,
                  QStringLiteral("Noto Sans CJK SC")};
    p.textPosition = 5;
    // One third has no exact decimal form, so reading it back equal needs the writer to keep full
    // double precision.
    p.textX = 1.0 / 3.0;
    p.textY = -0.25;
    p.imageMarkOn = true;
    p.markPath = QStringLiteral("/x/sy/标志-红.png");
    p.imagePosition = 2;
    p.markX = 0.125;
    p.markY = 0.9;
    p.output.fit = FitMode::Canvas;
    p.output.canvasColor = 0xFFF0F1F2;
    p.output.noEnlarge = true;
    p.output.markWidthPercent = 12;
    p.output.format = OutputFormat::Webp;
    p.output.maxKb = 480;
    p.output.minQuality = 55;
    p.output.metadata = MetadataMode::KeepGps;
    p.output.sharpen = Sharpen::Strong;
    p.output.nameTemplate = QStringLiteral("{sku}_{n:2}_{w}x{h}");
    p.output.rules.minSize = QSize(800, 800);
    p.output.rules.maxSize = QSize(2000, 1800);
    p.output.rules.square = true;
    p.output.rules.maxKb = 500;
    p.output.rules.formats = {OutputFormat::Jpg, OutputFormat::Png};
    p.output.rules.whiteBackground = true;
    p.output.rules.whiteShare = 0.85;
    p.output.rules.whiteLevel = 240;
    p.listed = OutputFormat::Bmp;
    p.quality = 77;
    p.renameOn = false;
    p.prefix = QStringLiteral("店_");
    return p;
}

// The rows show the template rules. {sku} is the base name up to the first '_' or '-', so
// "B-77_side" gives "B" and "_lead" gives an empty sku. Field names ignore case. {n:k} pads to k
// digits but never cuts, and {date} is yyyyMMdd. Reserved characters, including ':' and tab,
// become '_'. Unknown fields stay literal, and an empty or ".." result becomes "_".
TEST(NameTemplate, FieldsAndReplacedCharacters) {
    const struct {
        const char* nameTemplate;
        const char* source;
        int number;
        const char* expected;
    } cases[] = {
        {"{sku}_{n:2}", "/p/A123_front.jpg", 1, "A123_01"},
        {"{sku}_{n:2}", "/p/A123_back.jpg", 2, "A123_02"},
        {"{sku}_{n:2}", "/p/A123-back.jpg", 2, "A123_02"},
        {"{name}-{w}x{h}", "/p/shoe.red.png", 3, "shoe.red-800x600"},
        {"{profile}_{date}_{n}", "/p/x.jpg", 12, "主图_20260102_12"},
        {"{sku}", "/p/B-77_side.png", 1, "B"},
        {"{sku}", "/p/鞋子.jpg", 1, "鞋子"},
        {"{SKU}-{N}", "/p/_lead.jpg", 7, "-7"},
        {"{name}", "/p/photo.1.PNG", 1, "photo.1"},
        {"{n:4}", "/p/a.jpg", 12345, "12345"},
        {"{n:1}{n}", "/p/a.jpg", 3, "33"},
        {"{w}x{h} {profile} {date}", "/p/a.jpg", 1, "800x600 主图 20260102"},
        {"a/b\\c:d*e?f\"g<h>i|j", "/p/a.jpg", 1, "a_b_c_d_e_f_g_h_i_j"},
        {"{name}", "/p/tab\there.jpg", 1, "tab_here"},
        {"{unknown}_{n:x}_{", "/p/a.jpg", 1, "{unknown}_{n_x}_{"},
        {"", "/p/a.jpg", 1, "_"},
        {"..", "/p/a.jpg", 1, "_"},
        {"{profile}", "/p/a.jpg", 1, "主图"},
    };
    for (const auto& c : cases) {
        // Every row shares size 800x600, profile 主图 and date 2026-01-02, so only template, source
        // and number vary.
        NameFields f;
        f.source = QString::fromUtf8(c.source);
        f.number = c.number;
        f.size = QSize(800, 600);
        f.profile = QStringLiteral("主图");
        f.date = QDate(2026, 1, 2);
        EXPECT_EQ(expandNameTemplate(QString::fromUtf8(c.nameTemplate), f), QString::fromUtf8(c.expected))
            << c.nameTemplate << " " << c.source;
    }
    // Without a size or a date the fields are empty; a long name is cut at a character's end.
    EXPECT_EQ(expandNameTemplate(QStringLiteral("{w}{h}{date}x"), NameFields{}), QStringLiteral("x"));
    // U+978B takes three UTF-8 bytes, so the result is kLongestTemplateName / 3 whole characters
    // (integer division) and stays within the byte limit.
    const QString longName = expandNameTemplate(QString(150, QChar(0x978B)), NameFields{});
    EXPECT_LE(longName.toUtf8().size(), kLongestTemplateName);
    EXPECT_EQ(longName, QString(kLongestTemplateName / 3, QChar(0x978B)));

    // An empty problem means the template is accepted, whether its fields are known (in any case)
    // or absent. A rejected template's text names the offending field, as with {nr} or {n:0}.
    EXPECT_EQ(nameTemplateProblem(QStringLiteral("{sku}_{n:2} {Name}{w}{h}{profile}{date}")), QString());
    EXPECT_EQ(nameTemplateProblem(QStringLiteral("no fields at all")), QString());
    EXPECT_TRUE(nameTemplateProblem(QStringLiteral("{sku}_{nr}")).contains(QStringLiteral("{nr}")));
    EXPECT_TRUE(nameTemplateProblem(QStringLiteral("{n:0}")).contains(QStringLiteral("{n:0}")));
}

// The table's defaults are the profile's: a file that states every default reads as Profile{}.
TEST(ProfileFile, TheDefaultsAreTheTablesDefaults) {
    // Setting each default into a fresh profile must report no problem and change nothing, and the
    // default profile must print that same default. This ties the settings table to Profile{} in
    // both directions.
    for (const Setting s : profileSettings()) {
        Profile p;
        EXPECT_EQ(setProfileValue(p, s, settingDefault(s)), QString()) << settingKey(s).toStdString();
        EXPECT_EQ(p, Profile{}) << settingKey(s).toStdString();
        EXPECT_EQ(profileValueText(Profile{}, s), settingDefault(s)) << settingKey(s).toStdString();
    }
    // Empty text is an ok read with no problems, giving a default profile.
    const ProfileRead empty = parseProfileText({}, QStringLiteral("empty.ini"));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.problems.isEmpty());
    EXPECT_EQ(empty.profile, Profile{});
}

TEST(ProfileFile, EveryValueSurvivesTheFile) {
    const Profile p = everythingChanged();
    // The round trip must give back every field of everythingChanged exactly, with no problems
    // reported.
    const QByteArray text = profileFileText(p);
    const ProfileRead read = parseProfileText(text, QStringLiteral("all.ini"));
    EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(read.profile, p);
    // Each key is written once, under its own group.
    const QString written = QString::fromUtf8(text);
    for (const Setting s : profileSettings()) {
        // Counting "\n" + key + "=" catches a key written twice; this relies on each key line
        // following a newline.
        EXPECT_EQ(written.count(QLatin1Char('\n') + settingKey(s) + QLatin1Char('=')), 1)
            << settingKey(s).toStdString();
    }
    EXPECT_TRUE(written.contains(QStringLiteral("\n[Job]\n")));
    // Output-folder and upload settings never appear in a profile file.
    EXPECT_FALSE(written.contains(QStringLiteral("sODIR")));
    EXPECT_FALSE(written.contains(QStringLiteral("Ftp")));
}

TEST(ProfileFile, BrokenAndUnknownKeysAreReportedAndSkipped) {
    // The text mixes a byte order mark, ';' and '#' comment lines, spaces around '=', a wrong key,
    // bad values, a key under the wrong group, a bad prefix, a bad template, an unterminated
    // quote, a line without '=', and a repeated key.
    const QByteArray text = "\xEF\xBB\xBF; a seller's notes\n"
                            "# more notes\n"
                            "[Output]\n"
                            "sFit = canvas\n"
                            "iMaxKb2=300\n"     // a typo in the key
                            "sSharpen=very\n"   // a value that names nothing
                            "iMinQuality=500\n" // out of range
                            "sMetadata=keep\n"
                            "[Job]\n"
                            "iWidth=800\n"
                            "iHeight=800\n"
                            "sFit=long\n"        // a key of another group
                            "sPrefix=../../x_\n" // a prefix that leads out of the folder
                            "sNameTemplate={sku}_{nr}\n"
                            "sText=\"unfinished\n"
                            "this line has no key\n"
                            "sRuleMin=800×800\n"
                            "sRuleFormats=jpg, PNG\n"
                            "[Options]\n"
                            "FtpName=ftp://elsewhere\n" // a setting, but not one of a profile
                            "sText=\"  两边有空格 \"\n"
                            "iJPGQ=90\n"
                            "iJPGQ=85\n";
    const ProfileRead read = parseProfileText(text, QStringLiteral("/cfg/profiles/主图.ini"));
    // ok() stays true despite the bad lines: each one is reported and skipped while the good lines
    // still apply. For the repeated iJPGQ, the later 85 is used. The × separator and "jpg, PNG"
    // are read, the quoted spaces are kept, and the refused prefix leaves the default.
    ASSERT_TRUE(read.ok());
    Profile expected;
    expected.output.fit = FitMode::Canvas;
    expected.output.metadata = MetadataMode::Keep;
    expected.size = TargetSize{800, 800};
    expected.output.rules.minSize = QSize(800, 800);
    expected.output.rules.formats = {OutputFormat::Jpg, OutputFormat::Png};
    expected.textMark.Text = QStringLiteral("  两边有空格 ");
    expected.quality = 85;
    EXPECT_EQ(read.profile, expected);

    // Problems are listed in file order, one per bad line, and each begins with the file path and
    // "第", then names its key or line.
    const QStringList keys = {QStringLiteral("iMaxKb2"),     QStringLiteral("sSharpen"),
                              QStringLiteral("iMinQuality"), QStringLiteral("sFit"),
                              QStringLiteral("sPrefix"),     QStringLiteral("sNameTemplate"),
                              QStringLiteral("sText"),       QStringLiteral("this line has no key"),
                              QStringLiteral("FtpName"),     QStringLiteral("iJPGQ")};
    ASSERT_EQ(read.problems.size(), keys.size()) << read.problems.join(QLatin1Char('\n')).toStdString();
    for (qsizetype k = 0; k < keys.size(); ++k) {
        EXPECT_TRUE(read.problems[k].startsWith(QStringLiteral("/cfg/profiles/主图.ini 第")))
            << read.problems[k].toStdString();
        EXPECT_TRUE(read.problems[k].contains(keys[k])) << read.problems[k].toStdString();
    }
}

// Refused names include empty or blank ones, a leading space or dot, any slash, any "..", and tabs
// or newlines.
TEST(ProfileFile, NamesThatAreNoFileNameAreRefused) {
    const struct {
        const char* name;
        bool fine;
    } cases[] = {
        {"主图 800 方图白底", true},
        {"v1.2", true},
        {"", false},
        {"   ", false},
        {" 主图", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"..", false},
        {"../主图", false},
        {"a..b", false},
        {".hidden", false},
        {"tab\there", false},
        {"line\nbreak", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profileNameProblem(QString::fromUtf8(c.name)).isEmpty(), c.fine) << c.name;
    // Each U+978B is three UTF-8 bytes, so 80 (240 bytes) passes and 90 (270 bytes) fails.
    EXPECT_FALSE(profileNameProblem(QString(90, QChar(0x978B))).isEmpty()) << "270 bytes of UTF-8";
    EXPECT_TRUE(profileNameProblem(QString(80, QChar(0x978B))).isEmpty());

    mevotest::TempDir t;
    const QString folder = t.file(QStringLiteral("profiles"));
    // Both save and load refuse these names. Nothing lands beside the folder, and the profiles
    // folder itself is never created.
    for (const char* bad : {"../escaped", "a/b", ".."}) {
        EXPECT_FALSE(saveProfile(folder, QString::fromUtf8(bad), Profile{}, true).isEmpty()) << bad;
        EXPECT_FALSE(loadProfile(folder, QString::fromUtf8(bad)).ok()) << bad;
    }
    EXPECT_FALSE(QFile::exists(t.file(QStringLiteral("escaped.ini"))));
    EXPECT_FALSE(QDir(folder).exists()) << "nothing was written";
}

TEST(ProfileFile, SaveRenameAndDelete) {
    mevotest::TempDir t;
    const QString folder = t.file(QStringLiteral("cfg/profiles"));
    const Profile p = everythingChanged();
    // The fourth argument allows replacing an existing file, and an empty return means success.
    ASSERT_EQ(saveProfile(folder, QStringLiteral("主图"), p, false), QString());
    // Listing hidden files too shows that only the finished file remains after the save.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("主图.ini")})
        << "written whole, no temporary file left";

    // Replacing needs the caller's yes.
    Profile other;
    other.quality = 60;
    // Without permission to replace, the save is refused and the stored file keeps quality 77.
    EXPECT_FALSE(saveProfile(folder, QStringLiteral("主图"), other, false).isEmpty());
    EXPECT_EQ(loadProfile(folder, QStringLiteral("主图")).profile.quality, 77);
    EXPECT_EQ(saveProfile(folder, QStringLiteral("详情"), other, false), QString());

    // A size box that holds no number cannot be stored.
    Profile noSize;
    noSize.size.reset();
    // A profile whose size holds no value is refused on save.
    EXPECT_FALSE(saveProfile(folder, QStringLiteral("坏"), noSize, false).isEmpty());

    ProfileRead loaded = loadProfile(folder, QStringLiteral("主图"));
    ASSERT_TRUE(loaded.ok());
    // The loaded name comes from the file name, so it is cleared before comparing with p, whose
    // name is empty.
    EXPECT_EQ(loaded.profile.name, QStringLiteral("主图"));
    loaded.profile.name.clear();
    EXPECT_EQ(loaded.profile, p);
    EXPECT_EQ(profileNames(folder), (QStringList{QStringLiteral("主图"), QStringLiteral("详情")}));

    // Renaming onto an existing name needs replace permission, and an invalid new name is refused
    // even with it.
    EXPECT_FALSE(renameProfile(folder, QStringLiteral("主图"), QStringLiteral("详情"), false).isEmpty());
    EXPECT_FALSE(renameProfile(folder, QStringLiteral("主图"), QStringLiteral("../x"), true).isEmpty());
    EXPECT_EQ(renameProfile(folder, QStringLiteral("主图"), QStringLiteral("主图 v2"), false), QString());
    EXPECT_EQ(profileNames(folder), (QStringList{QStringLiteral("主图 v2"), QStringLiteral("详情")}));
    // With replace allowed, the renamed file overwrites 详情, as its quality of 77 shows.
    EXPECT_EQ(renameProfile(folder, QStringLiteral("主图 v2"), QStringLiteral("详情"), true), QString());
    EXPECT_EQ(loadProfile(folder, QStringLiteral("详情")).profile.quality, 77);
    EXPECT_EQ(deleteProfile(folder, QStringLiteral("详情")), QString());
    // Deleting a profile that is gone returns an error text.
    EXPECT_FALSE(deleteProfile(folder, QStringLiteral("详情")).isEmpty());
    EXPECT_TRUE(profileNames(folder).isEmpty());
    EXPECT_FALSE(loadProfile(folder, QStringLiteral("详情")).ok());
}

TEST(ProfileFile, APicturePathMayBeRelativeToTheProgramFolder) {
    const ProfileRead read =
        parseProfileText("[Job]\nsBorder=bk/红色相框.png\nsMark=/abs/m.png\nbImageMark=1\n",
                         QStringLiteral("p.ini"), QStringLiteral("/home/u/mevobatch"));
    EXPECT_EQ(read.profile.borderPath, QStringLiteral("/home/u/mevobatch/bk/红色相框.png"));
    EXPECT_EQ(read.profile.markPath, QStringLiteral("/abs/m.png"));
    // Both paths are counted because the test creates neither file.
    EXPECT_EQ(missingProfileFiles(read.profile).size(), 2);
}

TEST(ProfileFile, TheExamplesAreCopiedOnceAndReadWithoutProblems) {
    const QString examples = exampleProfileFolder();
    const QStringList shipped = profileNames(examples);
    ASSERT_EQ(shipped, (QStringList{QStringLiteral("主图 800 方图白底"), QStringLiteral("缩略图 220"),
                                    QStringLiteral("详情图 宽750")}));
    for (const QString& name : shipped) {
        const ProfileRead read = loadProfile(examples, name);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join(QLatin1Char('\n')).toStdString();
        // Each shipped example begins with a "; " comment line and sets at least one rule.
        EXPECT_TRUE(readAll(profileFilePath(examples, name)).startsWith("; ")) << "explains itself";
        EXPECT_TRUE(read.profile.output.rules.any()) << name.toStdString();
    }
    const Profile main = loadProfile(examples, QStringLiteral("主图 800 方图白底")).profile;
    EXPECT_EQ(main.output.fit, FitMode::Canvas);
    EXPECT_EQ(main.size, (TargetSize{800, 800}));
    EXPECT_EQ(main.output.nameTemplate, QStringLiteral("{sku}_{n:2}"));
    EXPECT_TRUE(main.output.rules.whiteBackground);

    mevotest::TempDir t;
    const QString folder = t.file(QStringLiteral("profiles"));
    ASSERT_TRUE(installExampleProfiles(folder, examples));
    EXPECT_EQ(profileNames(folder), shipped);
    ASSERT_EQ(deleteProfile(folder, QStringLiteral("缩略图 220")), QString());
    // The second install still succeeds but does not bring back the deleted example.
    ASSERT_TRUE(installExampleProfiles(folder, examples));
    EXPECT_EQ(profileNames(folder),
              (QStringList{QStringLiteral("主图 800 方图白底"), QStringLiteral("详情图 宽750")}))
        << "a deleted example stays deleted";
}

TEST(ProfileFile, OnePicturesOptionsComeFromTheProfile) {
    Profile p = everythingChanged();
    p.name = QStringLiteral("主图");
    // Positions 5 and 2 become Custom and TopLeft, and the prefix, quality and maxKb are copied
    // from the profile.
    const PictureOptions o = profilePictureOptions(p);
    // The format set in the output settings takes precedence over the profile's listed format.
    EXPECT_EQ(o.format, OutputFormat::Webp) << "the output settings' format wins over the list";
    EXPECT_EQ(o.profileName, QStringLiteral("主图"));
    EXPECT_EQ(o.nameTemplate, p.output.nameTemplate);
    EXPECT_EQ(o.rules, p.output.rules);
    EXPECT_EQ(o.quality, 77);
    EXPECT_EQ(o.maxKb, 480);
    EXPECT_FALSE(o.renameOn);
    EXPECT_EQ(o.NamePrefix, QStringLiteral("店_"));
    EXPECT_EQ(o.render.fit, FitMode::Canvas);
    EXPECT_EQ(o.render.textPosition, MarkPosition::Custom);
    EXPECT_EQ(o.render.imagePosition, MarkPosition::TopLeft);
    EXPECT_DOUBLE_EQ(o.render.TextMarkX, 1.0 / 3.0);
    p.output.format.reset();
    // With no format in the output settings, the listed format (Bmp) is used instead.
    EXPECT_EQ(profilePictureOptions(p).format, OutputFormat::Bmp) << "else the main window's list";
}

// The name template and the rules are kept in the settings file with the other output settings.
TEST(ProfileFile, TheWindowsTemplateAndRulesAreStoredSettings) {
    mevotest::TempDir t;
    SettingsStore store(t.file(QStringLiteral("s.ini")));
    EXPECT_EQ(readOutputSettings(store), OutputSettings{});
    OutputSettings o = everythingChanged().output;
    // A fresh file reads as default OutputSettings. Reading back through a second store on the
    // same file shows the values reached the file, not only the first store.
    ASSERT_TRUE(writeOutputSettings(store, o));
    SettingsStore again(t.file(QStringLiteral("s.ini")));
    EXPECT_EQ(readOutputSettings(again), o);
}

} // namespace
