/*
 * Parses the command line into CliOptions. Options registers every flag once in Flags, marking
 * which shape outputs; the whole line is parsed first, and help, version and the profile list
 * return early. Without --profile the stored settings take every output flag; with it, the raw
 * arguments are split into tokens and, for each --profile, the stored profile takes only the
 * output flags after it, parsed again by a fresh Parser. Problems go through Parser::fail and only
 * the first one is kept and returned, while the checks go on.
 */
#include "cli/cli_options.h"

#include "batch/name_template.h"
#include "batch/run_rules.h"
#include "core/rounding.h"
#include "core/settings_store.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

namespace mevo {

namespace {

// Where a watermark goes when its switch is ticked in the window: the text in the centre,
// the picture at the top right.
constexpr int kTextSwitchPosition = int(MarkPosition::Centre);
// Used when --mark switches the picture watermark on in a profile that had it off.
constexpr int kImageSwitchPosition = int(MarkPosition::TopRight);

// The bounds for --amount and --blur, which are stored as 32-bit values.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// One QCommandLineParser with the first error found on it; each helper stores an error only while
// none is stored yet.
struct Parser {
    QCommandLineParser p;
    QString error;

    // A whole number within [minimum, maximum] (a decimal fraction rounds half to even).
    std::optional<std::int64_t> whole(const QCommandLineOption& o, std::int64_t minimum,
                                      std::int64_t maximum) {
        const QString text = p.value(o);
        // Empty when the text is no number or lies outside the bounds; the caller's value_or then
        // keeps the profile's value.
        const auto v = textToWhole(text, minimum, maximum);
        if (!v && error.isEmpty())
            error = QStringLiteral("--%1: '%2' is not a whole number from %3 to %4")
                        .arg(o.names().constLast(), text)
                        .arg(minimum)
                        .arg(maximum);
        return v;
    }

    // "FX,FY": two fractions of the picture's width and height, each from 0 to 1.
    std::optional<std::pair<double, double>> place(const QCommandLineOption& o) {
        // "0.25,0.5" gives two parts; "0.5" gives one, so neither ok flag is set and it fails, as
        // do "1.5,0" and "a,b".
        const QStringList parts = p.value(o).split(QLatin1Char(','));
        bool okX = false, okY = false;
        const double x = parts.size() == 2 ? parts[0].trimmed().toDouble(&okX) : 0;
        const double y = parts.size() == 2 ? parts[1].trimmed().toDouble(&okY) : 0;
        if (okX && okY && x >= 0 && x <= 1 && y >= 0 && y <= 1)
            return std::pair{x, y};
        if (error.isEmpty())
            error = QStringLiteral("--%1: '%2' is not FX,FY with fractions from 0 to 1")
                        .arg(o.names().constLast(), p.value(o));
        return std::nullopt;
    }

    void fail(const QString& message) {
        if (error.isEmpty())
            error = message;
    }

    // Returns an absolute path, or an empty text after recording the error; callers store either.
    QString existingFile(const QCommandLineOption& o) {
        const QString path = p.value(o);
        const QFileInfo info(path);
        if (!info.isFile()) {
            fail(QStringLiteral("--%1: no such file: %2").arg(o.names().constLast(), path));
            return {};
        }
        return info.absoluteFilePath();
    }
};

} // namespace

namespace {

// Every flag, once; each parser of the command line (the whole of it, and the part after
// each --profile) registers them all.
struct Flags {
    struct Entry {
        QCommandLineOption option;
        bool shapesOutput; // a profile setting, as opposed to a setting of the run
    };
    QList<Entry> all;

    // The returned reference into all is only read by an Options member's initializer, which
    // copies it before the next add can grow the list.
    const QCommandLineOption& add(const QStringList& names, bool shapesOutput,
                                  const QString& valueName = {}) {
        // An empty valueName makes a switch that takes no value; tokenize relies on that to know
        // which flags take the next argument.
        all.append({QCommandLineOption(names, QString(), valueName), shapesOutput});
        return all.constLast().option;
    }
    void registerOn(QCommandLineParser& p) const {
        for (const Entry& e : all)
            p.addOption(e.option);
    }
    // Matches any of an option's names, so "W" and "width" find the same entry; an unknown name
    // gives null.
    const Entry* find(const QString& name) const {
        for (const Entry& e : all)
            if (e.option.names().contains(name))
                return &e;
        return nullptr;
    }
};

// flags must stay the first member: the members below are initialized in declaration order and
// call flags.add.
struct Options {
    Flags flags;
    // The run's own.
    QCommandLineOption output = flags.add({"o", "output"}, false, "DIR");
    QCommandLineOption recursive = flags.add({"r", "recursive"}, false);
    QCommandLineOption profile = flags.add({"profile"}, false, "NAME");
    QCommandLineOption saveProfile = flags.add({"save-profile"}, false, "NAME");
    QCommandLineOption force = flags.add({"force"}, false);
    QCommandLineOption listProfiles = flags.add({"list-profiles"}, false);
    QCommandLineOption report = flags.add({"report"}, false, "FILE");
    QCommandLineOption upload = flags.add({"upload"}, false);
    QCommandLineOption ftpUrl = flags.add({"ftp-url"}, false, "URL");
    QCommandLineOption ftpUser = flags.add({"ftp-user"}, false, "USER");
    QCommandLineOption ftpDir = flags.add({"ftp-dir"}, false, "DIR");
    QCommandLineOption httpBase = flags.add({"http-base"}, false, "URL");
    QCommandLineOption jobs = flags.add({"j", "jobs"}, false, "N");
    QCommandLineOption quiet = flags.add({"quiet"}, false);
    QCommandLineOption help = flags.add({"h", "help"}, false);
    QCommandLineOption version = flags.add({"version"}, false);
    // What shapes the outputs: stored in a profile.
    QCommandLineOption width = flags.add({"W", "width"}, true, "N");
    QCommandLineOption height = flags.add({"H", "height"}, true, "N");
    QCommandLineOption keepSize = flags.add({"keep-size"}, true);
    QCommandLineOption format = flags.add({"f", "format"}, true, "jpg|bmp|webp|png");
    QCommandLineOption fit = flags.add({"fit"}, true, "width|long|inside|canvas");
    QCommandLineOption canvasColor = flags.add({"canvas-color"}, true, "RRGGBB");
    QCommandLineOption noEnlarge = flags.add({"no-enlarge"}, true);
    QCommandLineOption markWidthPercent = flags.add({"mark-width-percent"}, true, "N");
    QCommandLineOption maxKb = flags.add({"max-kb"}, true, "N");
    QCommandLineOption minQuality = flags.add({"min-quality"}, true, "N");
    QCommandLineOption keepMetadata = flags.add({"keep-metadata"}, true, "nogps|gps");
    QCommandLineOption stripMetadata = flags.add({"strip-metadata"}, true);
    QCommandLineOption sharpen = flags.add({"sharpen"}, true, "off|light|normal|strong");
    QCommandLineOption quality = flags.add({"q", "quality"}, true, "N");
    QCommandLineOption prefix = flags.add({"prefix"}, true, "TEXT");
    QCommandLineOption sourceNames = flags.add({"source-names"}, true);
    QCommandLineOption nameTemplate = flags.add({"name-template"}, true, "T");
    QCommandLineOption text = flags.add({"text"}, true, "TEXT");
    QCommandLineOption textPos = flags.add({"text-pos"}, true, "0-5");
    QCommandLineOption textAt = flags.add({"text-at"}, true, "FX,FY");
    QCommandLineOption textFont = flags.add({"text-font"}, true, "FACE");
    QCommandLineOption textSize = flags.add({"text-size"}, true, "PT");
    QCommandLineOption textColor = flags.add({"text-color"}, true, "RRGGBB");
    QCommandLineOption mark = flags.add({"mark"}, true, "FILE");
    QCommandLineOption markPos = flags.add({"mark-pos"}, true, "0-5");
    QCommandLineOption markAt = flags.add({"mark-at"}, true, "FX,FY");
    QCommandLineOption border = flags.add({"border"}, true, "FILE");
    QCommandLineOption colorMode = flags.add({"color-mode"}, true, "2-11");
    QCommandLineOption amount = flags.add({"amount"}, true, "N");
    QCommandLineOption rotate = flags.add({"rotate"}, true, "2-6");
    QCommandLineOption blur = flags.add({"blur"}, true, "N");
    QCommandLineOption ruleMin = flags.add({"rule-min"}, true, "WxH");
    QCommandLineOption ruleMax = flags.add({"rule-max"}, true, "WxH");
    QCommandLineOption ruleSquare = flags.add({"rule-square"}, true);
    QCommandLineOption ruleMaxKb = flags.add({"rule-max-kb"}, true, "N");
    QCommandLineOption ruleFormats = flags.add({"rule-formats"}, true, "jpg,png");
    QCommandLineOption ruleWhiteBg = flags.add({"rule-white-bg"}, true);
};

// One flag (or a group of compacted short flags) or one path, as the raw arguments give it.
struct Token {
    QStringList names; // empty for a path
    QStringList raw;   // the arguments it was given as
};

// The arguments split the way QCommandLineParser reads them (compacted short options, a value
// after "=" or in the next argument, everything after "--" a path). Runs on arguments the
// parser accepted.
QList<Token> tokenize(const QStringList& arguments, const Flags& flags) {
    // Walks the arguments once, grouping each flag with the values it consumed so they can be
    // passed on together.
    QList<Token> tokens;
    bool pathsOnly = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        Token t{{}, {a}};
        // A lone "-" and any argument not starting with '-' are paths, as is everything after
        // "--".
        if (pathsOnly || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            tokens.append(t);
            continue;
        }
        // The "--" itself becomes no token.
        if (a == QLatin1String("--")) {
            pathsOnly = true;
            continue;
        }
        if (a.startsWith(QLatin1String("--"))) {
            // "--width=800" gives the name "width" with its value inside the same argument.
            const QString name = a.mid(2).section(QLatin1Char('='), 0, 0);
            const Flags::Entry* e = flags.find(name);
            t.names << name;
            // "--width 800" takes the next argument as the value, only for a flag that takes one,
            // written without '=', with an argument left to take.
            if (e && !e->option.valueName().isEmpty() && !a.contains(QLatin1Char('=')) &&
                i + 1 < arguments.size())
                t.raw << arguments[++i];
        } else {
            // Compacted short flags: "-rW 800" gives the names r and W, and because W takes a
            // value and is the last letter, "800" joins the token; in "-W800" the value is the
            // rest of the argument, so the loop stops.
            for (qsizetype k = 1; k < a.size(); ++k) {
                const Flags::Entry* e = flags.find(a.mid(k, 1));
                // An unregistered letter ends the group.
                if (!e)
                    break;
                t.names << a.mid(k, 1);
                if (!e->option.valueName().isEmpty()) {
                    if (k + 1 == a.size() && i + 1 < arguments.size())
                        t.raw << arguments[++i];
                    break;
                }
            }
        }
        tokens.append(t);
    }
    return tokens;
}

// A token counts when any name in it shapes outputs, so "-rW 800" is passed on whole, -r included;
// the sub-parser also knows -r and it has no effect there.
bool shapesOutput(const Token& t, const Flags& flags) {
    for (const QString& name : t.names)
        if (const Flags::Entry* e = flags.find(name); e && e->shapesOutput)
            return true;
    return false;
}

bool isProfileToken(const Token& t, const Options& k) {
    // A token of more than one name is never taken as a --profile.
    return t.names.size() == 1 && k.profile.names().contains(t.names.first());
}

// Puts the flags that shape outputs onto a profile: the stored settings' or a stored
// profile's. A flag not given leaves the profile's value.
void applyFlags(Parser& ps, const Options& k, Profile& pr) {
    QCommandLineParser& p = ps.p;
    OutputSettings& out = pr.output;

    // Giving one side makes the other follow the picture's aspect, as clicking into one of
    // the size boxes sets the other to 0; giving a size switches resizing on.
    if (p.isSet(k.width) || p.isSet(k.height)) {
        TargetSize size = pr.size.value_or(TargetSize{});
        if (p.isSet(k.width))
            size.width = ps.whole(k.width, 0, kInt32Max).value_or(size.width);
        if (p.isSet(k.height))
            size.height = ps.whole(k.height, 0, kInt32Max).value_or(size.height);
        if (!p.isSet(k.height))
            size.height = 0;
        if (!p.isSet(k.width))
            size.width = 0;
        pr.size = size;
        pr.resize = true;
    }
    // Checked after the sizes, so --keep-size switches resizing off even when -W is also given.
    if (p.isSet(k.keepSize))
        pr.resize = false;

    if (p.isSet(k.format)) {
        if (const auto f = formatFromText(p.value(k.format)))
            out.format = *f;
        else
            ps.fail(QStringLiteral("--format: '%1' is not jpg, bmp, webp or png").arg(p.value(k.format)));
    }
    if (p.isSet(k.fit)) {
        if (const auto f = fitModeFromText(p.value(k.fit)))
            out.fit = *f;
        else
            ps.fail(QStringLiteral("--fit: '%1' is not width, long, inside or canvas").arg(p.value(k.fit)));
    }
    if (p.isSet(k.canvasColor)) {
        if (const auto c = colorFromText(p.value(k.canvasColor)))
            out.canvasColor = *c;
        else
            ps.fail(QStringLiteral("--canvas-color: '%1' is not RRGGBB").arg(p.value(k.canvasColor)));
    }
    if (p.isSet(k.noEnlarge))
        out.noEnlarge = true;
    if (p.isSet(k.markWidthPercent))
        out.markWidthPercent = int(ps.whole(k.markWidthPercent, 0, 100).value_or(out.markWidthPercent));
    if (p.isSet(k.maxKb))
        out.maxKb = int(ps.whole(k.maxKb, 0, 1000000).value_or(out.maxKb));
    if (p.isSet(k.minQuality))
        out.minQuality =
            int(ps.whole(k.minQuality, kMinJpegQuality, kMaxJpegQuality).value_or(out.minQuality));
    // Both given is an error, and Strip ends up in the profile because it is applied last.
    if (p.isSet(k.keepMetadata) && p.isSet(k.stripMetadata))
        ps.fail(QStringLiteral("give --keep-metadata or --strip-metadata, not both"));
    if (p.isSet(k.keepMetadata)) {
        // "NoGPS" and " gps " are accepted; the bare flag reaches here as nogps through the
        // rewrite in parseCommandLine.
        const QString v = p.value(k.keepMetadata).trimmed().toLower();
        if (v == QLatin1String("nogps"))
            out.metadata = MetadataMode::Keep;
        else if (v == QLatin1String("gps"))
            out.metadata = MetadataMode::KeepGps;
        else
            ps.fail(QStringLiteral("--keep-metadata: '%1' is neither nogps nor gps")
                        .arg(p.value(k.keepMetadata)));
    }
    if (p.isSet(k.stripMetadata))
        out.metadata = MetadataMode::Strip;
    if (p.isSet(k.sharpen)) {
        if (const auto s = sharpenFromText(p.value(k.sharpen)))
            out.sharpen = *s;
        else
            ps.fail(QStringLiteral("--sharpen: '%1' is not off, light, normal or strong")
                        .arg(p.value(k.sharpen)));
    }
    if (p.isSet(k.quality))
        pr.quality = int(ps.whole(k.quality, kMinJpegQuality, kMaxJpegQuality).value_or(pr.quality));
    // --prefix switches renaming on; --source-names is applied after it and switches it off again
    // when both are given.
    if (p.isSet(k.prefix)) {
        pr.prefix = p.value(k.prefix);
        pr.renameOn = true;
    }
    if (p.isSet(k.sourceNames))
        pr.renameOn = false;
    if (p.isSet(k.nameTemplate)) {
        const QString problem = nameTemplateProblem(p.value(k.nameTemplate));
        if (problem.isEmpty())
            out.nameTemplate = p.value(k.nameTemplate);
        else
            ps.fail(QStringLiteral("--name-template: %1").arg(problem));
    }

    // A profile whose text mark is already on keeps its position; only switching it on here moves
    // it to the centre.
    if (p.isSet(k.text)) {
        // Switched on here: in the centre, as ticking the window's box puts it.
        if (!pr.textMarkOn)
            pr.textPosition = kTextSwitchPosition;
        pr.textMarkOn = true;
        pr.textMark.Text = p.value(k.text);
    }
    // These details need the text mark on, either from --text or from the profile.
    const bool textDetails = p.isSet(k.textPos) || p.isSet(k.textAt) || p.isSet(k.textFont) ||
                             p.isSet(k.textSize) || p.isSet(k.textColor);
    if (textDetails && !pr.textMarkOn)
        ps.fail(QStringLiteral("the --text-... options need --text"));
    if (p.isSet(k.textPos) && p.isSet(k.textAt))
        ps.fail(QStringLiteral("give --text-pos or --text-at, not both"));
    // --text-pos with --text-at is an error, and both are still applied; --text-at is applied
    // last.
    if (p.isSet(k.textPos))
        pr.textPosition = int(ps.whole(k.textPos, 0, 5).value_or(pr.textPosition));
    if (p.isSet(k.textAt)) {
        if (const auto at = ps.place(k.textAt)) {
            pr.textPosition = int(MarkPosition::Custom);
            std::tie(pr.textX, pr.textY) = *at;
        }
    }
    if (p.isSet(k.textFont))
        pr.textMark.Font = p.value(k.textFont);
    if (p.isSet(k.textSize))
        pr.textMark.Size = int(ps.whole(k.textSize, 1, 32767).value_or(pr.textMark.Size));
    // "FF8000" gives red 0xFF, green 0x80 and blue 0x00, stored as 0x000080FF.
    if (p.isSet(k.textColor)) {
        if (const auto c = colorFromText(p.value(k.textColor)))
            // 0x00BBGGRR: red in the low byte
            pr.textMark.Color =
                std::uint32_t(qRed(*c)) | (std::uint32_t(qGreen(*c)) << 8) | (std::uint32_t(qBlue(*c)) << 16);
        else
            ps.fail(QStringLiteral("--text-color: '%1' is not RRGGBB").arg(p.value(k.textColor)));
    }

    if (p.isSet(k.mark)) {
        if (!pr.imageMarkOn)
            pr.imagePosition = kImageSwitchPosition;
        pr.imageMarkOn = true;
        // A missing file leaves an empty markPath and records the error.
        pr.markPath = ps.existingFile(k.mark);
    }
    if ((p.isSet(k.markPos) || p.isSet(k.markAt)) && !pr.imageMarkOn)
        ps.fail(QStringLiteral("--mark-pos and --mark-at need --mark"));
    if (p.isSet(k.markPos) && p.isSet(k.markAt))
        ps.fail(QStringLiteral("give --mark-pos or --mark-at, not both"));
    if (p.isSet(k.markPos))
        pr.imagePosition = int(ps.whole(k.markPos, 0, 5).value_or(pr.imagePosition));
    if (p.isSet(k.markAt)) {
        if (const auto at = ps.place(k.markAt)) {
            pr.imagePosition = int(MarkPosition::Custom);
            std::tie(pr.markX, pr.markY) = *at;
        }
    }
    if (p.isSet(k.border))
        pr.borderPath = ps.existingFile(k.border);

    // Unlike most options here, an invalid mode stores 0 rather than keeping the profile's value;
    // --rotate, --amount and --blur do the same.
    if (p.isSet(k.colorMode))
        pr.colorMode = int(ps.whole(k.colorMode, 2, 11).value_or(0));
    if (p.isSet(k.amount)) {
        // --amount passes with a colour mode from this call or one of 2 or more already in the
        // profile.
        if (!p.isSet(k.colorMode) && pr.colorMode < 2)
            ps.fail(QStringLiteral("--amount needs --color-mode"));
        pr.adjustAmount = std::int32_t(ps.whole(k.amount, kInt32Min, kInt32Max).value_or(0));
    }
    if (p.isSet(k.rotate))
        pr.rotateMode = int(ps.whole(k.rotate, 2, 6).value_or(0));
    if (p.isSet(k.blur))
        pr.blurAmount = std::int32_t(ps.whole(k.blur, kInt32Min, kInt32Max).value_or(0));

    OutputRules& rules = out.rules;
    // The minimum and maximum sizes share one parse, the pointers choosing which rule gets the
    // value.
    for (const auto& [option, rule] :
         {std::pair{&k.ruleMin, &rules.minSize}, std::pair{&k.ruleMax, &rules.maxSize}}) {
        if (!p.isSet(*option))
            continue;
        if (const auto size = sizeFromText(p.value(*option)))
            *rule = *size;
        else
            ps.fail(QStringLiteral("--%1: '%2' is not WxH with whole numbers from 1 to %3")
                        .arg(option->names().constLast(), p.value(*option))
                        .arg(kLargestRuleSide));
    }
    if (p.isSet(k.ruleSquare))
        rules.square = true;
    if (p.isSet(k.ruleMaxKb))
        rules.maxKb = int(ps.whole(k.ruleMaxKb, 0, 1000000).value_or(rules.maxKb));
    if (p.isSet(k.ruleFormats)) {
        if (const auto formats = formatListFromText(p.value(k.ruleFormats)))
            rules.formats = *formats;
        else
            ps.fail(QStringLiteral("--rule-formats: '%1' is not a list of jpg, bmp, webp and png")
                        .arg(p.value(k.ruleFormats)));
    }
    if (p.isSet(k.ruleWhiteBg))
        rules.whiteBackground = true;

    // Checked last, after --keep-size may have switched resizing off: -W 0 alone, or -W 0 -H 0,
    // fails here.
    if (pr.resize && pr.size && pr.size->width == 0 && pr.size->height == 0)
        ps.fail(kBothSizesZero);
}

} // namespace

// Defaults that hold when no flag changes them: the zp folder below programFolder and three stored
// display switches.
ParsedCommandLine parseCommandLine(const QStringList& arguments, const SettingsStore& settings,
                                   const QString& programFolder, const QString& profiles) {
    ParsedCommandLine result;
    CliOptions& o = result.options;
    o.outputDir = programFolder + QStringLiteral("/zp");
    o.bSaveErr = int(settings.whole(Setting::bSaveErr));
    o.bShowURL = int(settings.whole(Setting::bShowURL));
    o.bShowURLPic = int(settings.whole(Setting::bShowURLPic));

    const Options k;
    Parser ps;
    QCommandLineParser& p = ps.p;
    // "-rW" is read as -r and -W, never as an option named "rW"; tokenize splits arguments the
    // same way.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    k.flags.registerOn(p);

    // "--keep-metadata" alone keeps everything but the GPS positions.
    QStringList given = arguments;
    for (QString& a : given)
        if (a == QLatin1String("--keep-metadata"))
            a = QStringLiteral("--keep-metadata=nogps");
    // QCommandLineParser treats its first argument as the program name, so one is put in front.
    if (!p.parse(QStringList{QStringLiteral("mevobatch-cli")} + given)) {
        result.error = p.errorText();
        return result;
    }
    // Checked in this order before anything else is validated: --help wins over --version, and
    // both over --list-profiles.
    if (p.isSet(k.help)) {
        o.action = CliOptions::Action::Help;
        return result;
    }
    if (p.isSet(k.version)) {
        o.action = CliOptions::Action::Version;
        return result;
    }
    if (p.isSet(k.listProfiles)) {
        o.action = CliOptions::Action::ListProfiles;
        return result;
    }

    o.paths = p.positionalArguments();
    o.recursive = p.isSet(k.recursive);
    if (p.isSet(k.output))
        o.outputDir = p.value(k.output);

    // The output sets: each --profile with the flags given after it (later flags win);
    // without one, the stored settings with every flag.
    const QStringList names = p.values(k.profile);
    // The only case where every output flag applies, placed over the stored settings.
    if (names.isEmpty()) {
        Profile base = profileFromSettings(settings);
        applyFlags(ps, k, base);
        o.profiles << base;
    } else {
        // The rewritten arguments are split, so the tokens match what the parser read.
        const QList<Token> tokens = tokenize(given, k.flags);
        qsizetype first = -1;
        for (qsizetype t = 0; t < tokens.size() && first < 0; ++t)
            if (isProfileToken(tokens[t], k))
                first = t;
        // Output flags before the first --profile are not applied to any profile; each gets a note
        // rather than an error.
        for (qsizetype t = 0; t < first; ++t)
            if (shapesOutput(tokens[t], k.flags))
                o.notes << QStringLiteral(
                               "mevobatch-cli: %1 comes before --profile, which replaces it; give it "
                               "after --profile to change the profile")
                               .arg(tokens[t].raw.join(QLatin1Char(' ')));
        int nth = 0;
        // The nth --profile token is paired with the nth value from values(), both taken in
        // argument order.
        for (qsizetype t = first; t >= 0 && t < tokens.size(); ++t) {
            if (!isProfileToken(tokens[t], k))
                continue;
            const QString name = names.value(nth++);
            // A repeated name fails at its first occurrence and stops loading profiles.
            if (names.count(name) > 1) {
                ps.fail(QStringLiteral("--profile: '%1' is named more than once").arg(name));
                break;
            }
            ProfileRead read = loadProfile(profiles, name, programFolder);
            if (!read.ok()) {
                ps.fail(QStringLiteral("--profile: %1").arg(read.error));
                break;
            }
            o.profileProblems << read.problems;
            QStringList after;
            // Every later output flag is collected, including those after later --profile tokens:
            // in "--profile a -W 800 --profile b -q 80", a gets both flags and b only -q 80.
            for (qsizetype u = t + 1; u < tokens.size(); ++u)
                if (shapesOutput(tokens[u], k.flags))
                    after << tokens[u].raw;
            Parser sub;
            sub.p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
            k.flags.registerOn(sub.p);
            // These arguments already passed the full parse, and the sub-parser's errors arrive
            // through applyFlags.
            sub.p.parse(QStringList{QStringLiteral("mevobatch-cli")} + after);
            applyFlags(sub, k, read.profile);
            if (!sub.error.isEmpty())
                ps.fail(QStringLiteral("--profile %1: %2").arg(name, sub.error));
            // Checks the profile as it stands after its flags, so a stored watermark path that no
            // longer exists is reported too.
            for (const QString& missing : missingProfileFiles(read.profile))
                ps.fail(QStringLiteral("--profile %1: no such file: %2").arg(name, missing));
            o.profiles << read.profile;
        }
    }

    // Checked in order, the first failure recorded; the name is still set below, and result.error
    // carries the failure.
    if (p.isSet(k.saveProfile)) {
        const QString name = p.value(k.saveProfile);
        if (const QString problem = profileNameProblem(name); !problem.isEmpty())
            ps.fail(QStringLiteral("--save-profile: '%1': %2").arg(name, problem));
        else if (o.profiles.size() > 1)
            ps.fail(QStringLiteral("--save-profile saves one set of settings: give at most one --profile"));
        else if (!p.isSet(k.force) && profileExists(profiles, name))
            ps.fail(
                QStringLiteral("--save-profile: the profile '%1' exists already; add --force to replace it")
                    .arg(name));
        o.saveProfile = name;
        // At most one profile is left here unless an error was already recorded.
        for (Profile& saved : o.profiles)
            saved.name = name;
    } else if (p.isSet(k.force)) {
        ps.fail(QStringLiteral("--force needs --save-profile"));
    }
    o.force = p.isSet(k.force);

    if (p.isSet(k.report)) {
        // "--report=" gives an empty value and is refused.
        if (p.value(k.report).isEmpty())
            ps.fail(QStringLiteral("--report needs a file name"));
        else
            o.reportPath = QFileInfo(p.value(k.report)).absoluteFilePath();
    }

    o.upload = p.isSet(k.upload);
    if (p.isSet(k.ftpUrl))
        o.ftpUrl = p.value(k.ftpUrl);
    if (p.isSet(k.ftpUser))
        o.ftpUser = p.value(k.ftpUser);
    if (p.isSet(k.ftpDir))
        o.ftpDir = p.value(k.ftpDir);
    if (p.isSet(k.httpBase))
        o.httpBase = p.value(k.httpBase);
    // Target details without --upload are refused rather than ignored.
    if (!o.upload && (o.ftpUrl || o.ftpUser || o.ftpDir || o.httpBase))
        ps.fail(QStringLiteral("the --ftp-... and --http-base options need --upload"));

    if (p.isSet(k.jobs))
        o.jobs = int(ps.whole(k.jobs, 1, 256).value_or(0));
    o.quiet = p.isSet(k.quiet);

    // A run needs paths; --save-profile alone only stores the profile.
    if (o.paths.isEmpty() && !o.saveProfile)
        ps.fail(QStringLiteral("no pictures given (PATH...)"));
    // Empty when every check passed; otherwise the first problem found.
    result.error = ps.error;
    return result;
}

// The help text for --help, listing the flags registered in Options.
QString cliUsage() {
    return QStringLiteral(
        "Usage: mevobatch-cli [options] PATH...\n"
        "       mevobatch-cli [options] --save-profile NAME\n"
        "Runs the mevobatch batch over picture files and folders (a folder adds the .jpg, .bmp,\n"
        ".gif and .png files directly in it, as \"添加文件夹\" does) and writes the results,\n"
        "ErrorLog.txt and, when uploading, PicURL.htm into the output folder.\n"
        "\n"
        "  -o, --output DIR        output folder, created when missing (default: the program folder's zp)\n"
        "  -r, --recursive         a folder adds the pictures of its subfolders too, and the outputs keep\n"
        "                          the folders below it: DIR/鞋/红色/01.jpg comes out in OUT/鞋/红色/\n"
        "      --profile NAME      the settings of the output profile NAME (kept in\n"
        "                          $XDG_CONFIG_HOME/mevobatch/profiles/NAME.ini). Give it more than once\n"
        "                          for one set of outputs per profile, each in OUT/NAME/. A flag below that\n"
        "                          shapes the outputs changes, for this run, every profile named before\n"
        "                          it; one given before the first --profile is replaced by the profile\n"
        "      --save-profile NAME store the settings the other flags (over a --profile) give as profile\n"
        "                          NAME; without PATH it only stores. An existing profile needs --force\n"
        "      --force             let --save-profile replace an existing profile\n"
        "      --list-profiles     the stored profiles, one name a line\n"
        "  -W, --width N           width in pixels; the height follows the picture (default 600)\n"
        "  -H, --height N          height in pixels; the width follows unless -W is given too\n"
        "      --keep-size         keep every picture's own size (resizing off)\n"
        "  -f, --format FORMAT     jpg, bmp, webp or png (default: the setting sFormat, else jpg);\n"
        "                          a PNG keeps the source's transparency unless --fit canvas\n"
        "  -q, --quality N         JPEG and WebP quality 1-100 (default: the stored setting, else 100)\n"
        "      --prefix TEXT       name prefix; the list position follows with four digits (default R8P_)\n"
        "      --source-names      name each result after its source instead (renaming off)\n"
        "      --name-template T   names from a template instead: {name} the source's name, {sku} its\n"
        "                          name up to the first _ or -, {n} or {n:3} the list number counted\n"
        "                          from 1 (3 digits), {w} {h} the output's size, {profile}, {date}\n"
        "                          (yyyyMMdd); a clash gets _2, _3 ... (default: the setting sNameTemplate)\n"
        "      --fit MODE          width: the width wins (default); long: the longer side becomes -W\n"
        "                          (-H when -W is 0); inside: fits inside -W x -H (a 0 leaves that side\n"
        "                          free); canvas: fits inside and is centred on a canvas of exactly\n"
        "                          -W x -H (a 0 side takes the picture's); the box is the turned output's\n"
        "      --canvas-color RRGGBB  the canvas of --fit canvas (default FFFFFF, white)\n"
        "      --no-enlarge        a picture smaller than the size asked for keeps its size (on a\n"
        "                          canvas: centred unscaled)\n"
        "      --sharpen off|light|normal|strong   sharpen what was made smaller (default off)\n"
        "      --max-kb N          JPEG and WebP: at most N KB a file, at the highest quality that fits\n"
        "      --min-quality N     the lowest quality --max-kb may use (default 60)\n"
        "      --keep-metadata[=nogps|gps]  keep EXIF, XMP and IPTC (GPS positions only with =gps);\n"
        "                          a BMP holds none, a WebP no IPTC\n"
        "      --strip-metadata    keep no metadata (default)\n"
        "  (Each of these defaults to the stored setting of the same name: sFit, sCanvasColor,\n"
        "   bNoEnlarge, iMarkWidthPercent, sFormat, iMaxKB, iMinQuality, sMetadata, sSharpen.)\n"
        "      --text TEXT         text watermark on, in the centre unless placed\n"
        "      --text-pos 0-5      0 bottom right, 1 bottom left, 2 top left, 3 top right, 4 centre\n"
        "      --text-at FX,FY     the text's top-left corner at fractions of the width and height\n"
        "      --text-font FACE    --text-size PT   --text-color RRGGBB (default: the settings, black)\n"
        "      --mark FILE.png     picture watermark on, at the top right unless placed\n"
        "      --mark-pos 0-5      as --text-pos\n"
        "      --mark-at FX,FY     the watermark's centre at fractions of the width and height\n"
        "      --mark-width-percent N  the watermark's width as N % of the picture's (default: own size)\n"
        "      --border FILE.png   border frame stretched over every picture\n"
        "      --color-mode 2-11   colour adjustment, with --amount N for modes 2-8\n"
        "      --rotate 2-6        2 clockwise, 3 counter-clockwise, 4 half turn, 5/6 mirror\n"
        "      --blur N            blur radius (1-500)\n"
        "      --upload            upload each result; the target is the own server kept in the\n"
        "                          settings, else the hosted space, or given by --ftp-url ftp://host[:port]\n"
        "                          --ftp-user USER --ftp-dir ROOT/FOLDER --http-base URL. The password\n"
        "                          comes from MEVOBATCH_FTP_PASSWORD or the keyring, never from a flag.\n"
        "  Marketplace rules, checked for every output after the run (stored in a profile like every\n"
        "  setting above; default: the [Job] settings of the same names):\n"
        "      --rule-min WxH      at least W pixels wide and H high\n"
        "      --rule-max WxH      at most W pixels wide and H high\n"
        "      --rule-square       as wide as high\n"
        "      --rule-max-kb N     at most N KB a file\n"
        "      --rule-formats LIST only these formats, e.g. jpg,png\n"
        "      --rule-white-bg     a white background: the outermost 2 % of the picture mostly near white\n"
        "      --report FILE.json  every output with its size, KB, format and the rules it breaks\n"
        "  -j, --jobs N            worker threads (default: the number of cores)\n"
        "      --quiet             no progress and no final message; errors are still shown\n"
        "      --help              this text\n"
        "      --version           the version\n"
        "\n"
        "Exit status: 0 every picture was written (and uploaded), 1 a picture failed or the run was\n"
        "stopped (Ctrl+C stops after the picture in progress), 2 a usage error.\n");
}

} // namespace mevo
