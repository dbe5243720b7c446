#include "cli/cli_options.h"

#include "batch/run_rules.h"
#include "core/rounding.h"
#include "core/settings_store.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

namespace mevo {

namespace {

// Defaults of the main window's controls and of the settings the window reads at start.
const QString kDefaultPrefix = QStringLiteral("R8P_");
// Where a watermark goes when its switch is ticked in the window: the text in the centre,
// the picture at the top right.
constexpr MarkPosition kTextSwitchPosition = MarkPosition::Centre;
constexpr MarkPosition kImageSwitchPosition = MarkPosition::TopRight;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

struct Parser {
    QCommandLineParser p;
    QString error;

    QCommandLineOption add(const QStringList& names, const QString& valueName = {}) {
        QCommandLineOption o(names, QString(), valueName);
        p.addOption(o);
        return o;
    }

    // A whole number within [minimum, maximum] (a decimal fraction rounds half to even).
    std::optional<std::int64_t> whole(const QCommandLineOption& o, std::int64_t minimum,
                                      std::int64_t maximum) {
        const QString text = p.value(o);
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

ParsedCommandLine parseCommandLine(const QStringList& arguments, const SettingsStore& settings,
                                   const QString& programFolder) {
    ParsedCommandLine result;
    CliOptions& o = result.options;
    RenderSettings& r = o.render;

    o.outputDir = programFolder + QStringLiteral("/zp");
    o.output = readOutputSettings(settings);
    // A stored value that does not convert gives 0, as it does in the window.
    o.quality = int(settings.whole(Setting::iJPGQ));
    o.prefix = kDefaultPrefix;
    o.bSaveErr = int(settings.whole(Setting::bSaveErr));
    o.bShowURL = int(settings.whole(Setting::bShowURL));
    o.bShowURLPic = int(settings.whole(Setting::bShowURLPic));
    r.textMarkStyle.Size = int(settings.whole(Setting::iSize));
    r.textMarkStyle.Font = settings.text(Setting::sFont);
    r.textMarkStyle.Color = 0;
    // No position chosen in the lists is drawn like a custom place.
    r.textPosition = MarkPosition::Custom;
    r.imagePosition = MarkPosition::Custom;

    Parser ps;
    QCommandLineParser& p = ps.p;
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const auto output = ps.add({"o", "output"}, "DIR");
    const auto width = ps.add({"W", "width"}, "N");
    const auto height = ps.add({"H", "height"}, "N");
    const auto keepSize = ps.add({"keep-size"});
    const auto format = ps.add({"f", "format"}, "jpg|bmp|webp|png");
    const auto fit = ps.add({"fit"}, "width|long|inside|canvas");
    const auto canvasColor = ps.add({"canvas-color"}, "RRGGBB");
    const auto noEnlarge = ps.add({"no-enlarge"});
    const auto markWidthPercent = ps.add({"mark-width-percent"}, "N");
    const auto maxKb = ps.add({"max-kb"}, "N");
    const auto minQuality = ps.add({"min-quality"}, "N");
    const auto keepMetadata = ps.add({"keep-metadata"}, "nogps|gps");
    const auto stripMetadata = ps.add({"strip-metadata"});
    const auto sharpen = ps.add({"sharpen"}, "off|light|normal|strong");
    const auto quality = ps.add({"q", "quality"}, "N");
    const auto prefix = ps.add({"prefix"}, "TEXT");
    const auto sourceNames = ps.add({"source-names"});
    const auto text = ps.add({"text"}, "TEXT");
    const auto textPos = ps.add({"text-pos"}, "0-5");
    const auto textAt = ps.add({"text-at"}, "FX,FY");
    const auto textFont = ps.add({"text-font"}, "FACE");
    const auto textSize = ps.add({"text-size"}, "PT");
    const auto textColor = ps.add({"text-color"}, "RRGGBB");
    const auto mark = ps.add({"mark"}, "FILE");
    const auto markPos = ps.add({"mark-pos"}, "0-5");
    const auto markAt = ps.add({"mark-at"}, "FX,FY");
    const auto border = ps.add({"border"}, "FILE");
    const auto colorMode = ps.add({"color-mode"}, "2-11");
    const auto amount = ps.add({"amount"}, "N");
    const auto rotate = ps.add({"rotate"}, "2-6");
    const auto blur = ps.add({"blur"}, "N");
    const auto upload = ps.add({"upload"});
    const auto ftpUrl = ps.add({"ftp-url"}, "URL");
    const auto ftpUser = ps.add({"ftp-user"}, "USER");
    const auto ftpDir = ps.add({"ftp-dir"}, "DIR");
    const auto httpBase = ps.add({"http-base"}, "URL");
    const auto jobs = ps.add({"j", "jobs"}, "N");
    const auto quiet = ps.add({"quiet"});
    const auto help = ps.add({"h", "help"});
    const auto version = ps.add({"version"});

    // "--keep-metadata" alone keeps everything but the GPS positions.
    QStringList given = arguments;
    for (QString& a : given)
        if (a == QLatin1String("--keep-metadata"))
            a = QStringLiteral("--keep-metadata=nogps");
    if (!p.parse(QStringList{QStringLiteral("mevobatch-cli")} + given)) {
        result.error = p.errorText();
        return result;
    }
    if (p.isSet(help)) {
        o.action = CliOptions::Action::Help;
        return result;
    }
    if (p.isSet(version)) {
        o.action = CliOptions::Action::Version;
        return result;
    }

    o.paths = p.positionalArguments();
    if (p.isSet(output))
        o.outputDir = p.value(output);

    // Giving one side makes the other follow the picture's aspect, as clicking into one of
    // the size boxes sets the other to 0.
    if (p.isSet(width) && ps.whole(width, 0, kInt32Max))
        o.widthText = p.value(width).trimmed();
    if (p.isSet(height) && ps.whole(height, 0, kInt32Max))
        o.heightText = p.value(height).trimmed();
    if (p.isSet(width) && !p.isSet(height))
        o.heightText = QStringLiteral("0");
    if (p.isSet(height) && !p.isSet(width))
        o.widthText = QStringLiteral("0");
    r.resize = !p.isSet(keepSize);
    r.size = parseTargetSize(o.widthText, o.heightText);
    if (r.resize && r.size && r.size->width == 0 && r.size->height == 0)
        ps.fail(kBothSizesZero);

    OutputSettings& out = o.output;
    if (p.isSet(format)) {
        if (const auto f = formatFromText(p.value(format)))
            out.format = *f;
        else
            ps.fail(QStringLiteral("--format: '%1' is not jpg, bmp, webp or png").arg(p.value(format)));
    }
    o.format = out.format.value_or(OutputFormat::Jpg);
    if (p.isSet(fit)) {
        if (const auto f = fitModeFromText(p.value(fit)))
            out.fit = *f;
        else
            ps.fail(QStringLiteral("--fit: '%1' is not width, long, inside or canvas").arg(p.value(fit)));
    }
    if (p.isSet(canvasColor)) {
        if (const auto c = colorFromText(p.value(canvasColor)))
            out.canvasColor = *c;
        else
            ps.fail(QStringLiteral("--canvas-color: '%1' is not RRGGBB").arg(p.value(canvasColor)));
    }
    if (p.isSet(noEnlarge))
        out.noEnlarge = true;
    if (p.isSet(markWidthPercent))
        out.markWidthPercent = int(ps.whole(markWidthPercent, 0, 100).value_or(out.markWidthPercent));
    if (p.isSet(maxKb))
        out.maxKb = int(ps.whole(maxKb, 0, 1000000).value_or(out.maxKb));
    if (p.isSet(minQuality))
        out.minQuality = int(ps.whole(minQuality, kMinJpegQuality, kMaxJpegQuality).value_or(out.minQuality));
    if (p.isSet(keepMetadata) && p.isSet(stripMetadata))
        ps.fail(QStringLiteral("give --keep-metadata or --strip-metadata, not both"));
    if (p.isSet(keepMetadata)) {
        const QString v = p.value(keepMetadata).trimmed().toLower();
        if (v == QLatin1String("nogps"))
            out.metadata = MetadataMode::Keep;
        else if (v == QLatin1String("gps"))
            out.metadata = MetadataMode::KeepGps;
        else
            ps.fail(
                QStringLiteral("--keep-metadata: '%1' is neither nogps nor gps").arg(p.value(keepMetadata)));
    }
    if (p.isSet(stripMetadata))
        out.metadata = MetadataMode::Strip;
    if (p.isSet(sharpen)) {
        if (const auto s = sharpenFromText(p.value(sharpen)))
            out.sharpen = *s;
        else
            ps.fail(
                QStringLiteral("--sharpen: '%1' is not off, light, normal or strong").arg(p.value(sharpen)));
    }
    if (p.isSet(quality))
        o.quality = int(ps.whole(quality, kMinJpegQuality, kMaxJpegQuality).value_or(o.quality));
    if (p.isSet(prefix))
        o.prefix = p.value(prefix);
    o.renameOn = !p.isSet(sourceNames);

    if (p.isSet(text)) {
        r.textMarkOn = true;
        r.textMarkStyle.Text = p.value(text);
        r.textPosition = kTextSwitchPosition;
    } else if (p.isSet(textPos) || p.isSet(textAt) || p.isSet(textFont) || p.isSet(textSize) ||
               p.isSet(textColor)) {
        ps.fail(QStringLiteral("the --text-... options need --text"));
    }
    if (p.isSet(textPos) && p.isSet(textAt))
        ps.fail(QStringLiteral("give --text-pos or --text-at, not both"));
    if (p.isSet(textPos))
        r.textPosition = MarkPosition(ps.whole(textPos, 0, 5).value_or(int(r.textPosition)));
    if (p.isSet(textAt)) {
        if (const auto at = ps.place(textAt)) {
            r.textPosition = MarkPosition::Custom;
            std::tie(r.TextMarkX, r.TextMarkY) = *at;
        }
    }
    if (p.isSet(textFont))
        r.textMarkStyle.Font = p.value(textFont);
    if (p.isSet(textSize))
        r.textMarkStyle.Size = int(ps.whole(textSize, 1, 32767).value_or(r.textMarkStyle.Size));
    if (p.isSet(textColor)) {
        static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
        const auto m = hex.match(p.value(textColor));
        if (m.hasMatch()) {
            const std::uint32_t rgb = m.captured(1).toUInt(nullptr, 16);
            // 0x00BBGGRR: red in the low byte
            r.textMarkStyle.Color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
        } else {
            ps.fail(QStringLiteral("--text-color: '%1' is not RRGGBB").arg(p.value(textColor)));
        }
    }

    if (p.isSet(mark)) {
        r.imageMarkOn = true;
        r.MarkImagePath = ps.existingFile(mark);
        r.imagePosition = kImageSwitchPosition;
    } else if (p.isSet(markPos) || p.isSet(markAt)) {
        ps.fail(QStringLiteral("--mark-pos and --mark-at need --mark"));
    }
    if (p.isSet(markPos) && p.isSet(markAt))
        ps.fail(QStringLiteral("give --mark-pos or --mark-at, not both"));
    if (p.isSet(markPos))
        r.imagePosition = MarkPosition(ps.whole(markPos, 0, 5).value_or(int(r.imagePosition)));
    if (p.isSet(markAt)) {
        if (const auto at = ps.place(markAt)) {
            r.imagePosition = MarkPosition::Custom;
            std::tie(r.ImageMarkX, r.ImageMarkY) = *at;
        }
    }
    if (p.isSet(border))
        r.BorderImagePath = ps.existingFile(border);

    if (p.isSet(colorMode))
        r.ColorMode = int(ps.whole(colorMode, 2, 11).value_or(0));
    if (p.isSet(amount)) {
        if (!p.isSet(colorMode))
            ps.fail(QStringLiteral("--amount needs --color-mode"));
        r.AdjustAmount = std::int32_t(ps.whole(amount, kInt32Min, kInt32Max).value_or(0));
    }
    if (p.isSet(rotate))
        r.RotateMode = int(ps.whole(rotate, 2, 6).value_or(0));
    if (p.isSet(blur))
        r.BlurAmount = std::int32_t(ps.whole(blur, kInt32Min, kInt32Max).value_or(0));

    o.upload = p.isSet(upload);
    if (p.isSet(ftpUrl))
        o.ftpUrl = p.value(ftpUrl);
    if (p.isSet(ftpUser))
        o.ftpUser = p.value(ftpUser);
    if (p.isSet(ftpDir))
        o.ftpDir = p.value(ftpDir);
    if (p.isSet(httpBase))
        o.httpBase = p.value(httpBase);
    if (!o.upload && (o.ftpUrl || o.ftpUser || o.ftpDir || o.httpBase))
        ps.fail(QStringLiteral("the --ftp-... and --http-base options need --upload"));

    if (p.isSet(jobs))
        o.jobs = int(ps.whole(jobs, 1, 256).value_or(0));
    o.quiet = p.isSet(quiet);

    if (o.paths.isEmpty())
        ps.fail(QStringLiteral("no pictures given (PATH...)"));
    result.error = ps.error;
    return result;
}

QString cliUsage() {
    return QStringLiteral(
        "Usage: mevobatch-cli [options] PATH...\n"
        "Runs the mevobatch batch over picture files and folders (a folder adds the .jpg, .bmp,\n"
        ".gif and .png files directly in it, as \"添加文件夹\" does) and writes the results,\n"
        "ErrorLog.txt and, when uploading, PicURL.htm into the output folder.\n"
        "\n"
        "  -o, --output DIR        output folder, created when missing (default: the program folder's zp)\n"
        "  -W, --width N           width in pixels; the height follows the picture (default 600)\n"
        "  -H, --height N          height in pixels; the width follows unless -W is given too\n"
        "      --keep-size         keep every picture's own size (resizing off)\n"
        "  -f, --format FORMAT     jpg, bmp, webp or png (default: the setting sFormat, else jpg);\n"
        "                          a PNG keeps the source's transparency unless --fit canvas\n"
        "  -q, --quality N         JPEG and WebP quality 1-100 (default: the stored setting, else 100)\n"
        "      --prefix TEXT       name prefix; the list position follows with four digits (default R8P_)\n"
        "      --source-names      name each result after its source instead (renaming off)\n"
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
        "  -j, --jobs N            worker threads (default: the number of cores)\n"
        "      --quiet             no progress and no final message; errors are still shown\n"
        "      --help              this text\n"
        "      --version           the version\n"
        "\n"
        "Exit status: 0 every picture was written (and uploaded), 1 a picture failed or the run was\n"
        "stopped (Ctrl+C stops after the picture in progress), 2 a usage error.\n");
}

} // namespace mevo
