/*
 * Converts output settings between their stored texts and their values, and moves them into a
 * picture's options. Each enum has one name table, read by fromText and written by toText.
 * readOutputSettings and readOutputRules fall back to the struct defaults wherever a stored text
 * does not read. The write functions store every value even after one store call fails. runFormat
 * picks the run's format, which applyOutputSettings then uses to decide whether transparency is
 * kept.
 */
#include "batch/output_settings.h"

#include "core/rounding.h"
#include "core/settings_store.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace mevo {

namespace {

// Matches the text, trimmed and lower-cased, against each table name; all the names are lower
// case. " PNG " gives OutputFormat::Png, and no match gives nothing.
template <typename E, size_t N>
std::optional<E> fromText(const std::array<std::pair<E, const char*>, N>& names, const QString& text) {
    const QString t = text.trimmed().toLower();
    for (const auto& [value, name] : names)
        if (t == QLatin1String(name))
            return value;
    return std::nullopt;
}

// An enum value absent from the table gives an empty text, which fromText reads back as nothing.
template <typename E, size_t N>
QString toText(const std::array<std::pair<E, const char*>, N>& names, E value) {
    for (const auto& [v, name] : names)
        if (v == value)
            return QString::fromLatin1(name);
    return {};
}

constexpr std::array<std::pair<FitMode, const char*>, 4> kFits = {{{FitMode::Width, "width"},
                                                                   {FitMode::Long, "long"},
                                                                   {FitMode::Inside, "inside"},
                                                                   {FitMode::Canvas, "canvas"}}};
constexpr std::array<std::pair<Sharpen, const char*>, 4> kSharpens = {{{Sharpen::Off, "off"},
                                                                       {Sharpen::Light, "light"},
                                                                       {Sharpen::Normal, "normal"},
                                                                       {Sharpen::Strong, "strong"}}};
constexpr std::array<std::pair<MetadataMode, const char*>, 3> kMetadata = {
    {{MetadataMode::Strip, "strip"}, {MetadataMode::Keep, "keep"}, {MetadataMode::KeepGps, "keep-gps"}}};
constexpr std::array<std::pair<OutputFormat, const char*>, 4> kFormats = {{{OutputFormat::Jpg, "jpg"},
                                                                           {OutputFormat::Bmp, "bmp"},
                                                                           {OutputFormat::Webp, "webp"},
                                                                           {OutputFormat::Png, "png"}}};

} // namespace

QString fitModeText(FitMode fit) {
    return toText(kFits, fit);
}
std::optional<FitMode> fitModeFromText(const QString& text) {
    return fromText(kFits, text);
}
QString sharpenText(Sharpen sharpen) {
    return toText(kSharpens, sharpen);
}
std::optional<Sharpen> sharpenFromText(const QString& text) {
    return fromText(kSharpens, text);
}
QString metadataText(MetadataMode mode) {
    return toText(kMetadata, mode);
}
std::optional<MetadataMode> metadataFromText(const QString& text) {
    return fromText(kMetadata, text);
}
QString formatText(OutputFormat format) {
    return toText(kFormats, format);
}
std::optional<OutputFormat> formatFromText(const QString& text) {
    return fromText(kFormats, text);
}

QString colorText(QRgb color) {
    // Only the low 24 bits are written, so alpha is dropped: 0xFF336699 gives "#336699".
    return QStringLiteral("#%1").arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<QRgb> colorFromText(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const auto m = hex.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The parsed colour is made fully opaque, so a colour read back from colorText's text has
    // alpha 0xFF whatever alpha it was written with.
    return 0xFF000000 | m.captured(1).toUInt(nullptr, 16);
}

QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

std::optional<QSize> sizeFromText(const QString& text) {
    static const QRegularExpression wxh(QStringLiteral("^\\s*(\\d+)\\s*[xX\u00D7]\\s*(\\d+)\\s*$"));
    const auto m = wxh.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool okW = false, okH = false;
    // Parsed as qint64, so a side such as 3000000000 is rejected by the range test instead of
    // wrapping in int. A digit run too long even for qint64 makes toLongLong fail.
    const qint64 w = m.captured(1).toLongLong(&okW);
    const qint64 h = m.captured(2).toLongLong(&okH);
    if (!okW || !okH || w < 1 || h < 1 || w > kLargestRuleSide || h > kLargestRuleSide)
        return std::nullopt;
    return QSize(int(w), int(h));
}

QString formatListText(const QList<OutputFormat>& formats) {
    QStringList texts;
    for (const OutputFormat f : formats)
        texts << formatText(f);
    return texts.join(QLatin1Char(','));
}

std::optional<QList<OutputFormat>> formatListFromText(const QString& text) {
    QList<OutputFormat> formats;
    // Blank text is the empty list, meaning any format is allowed; it is not a failure.
    if (text.trimmed().isEmpty())
        return formats;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const auto f = formatFromText(part);
        // One unknown or empty part, as in "jpg,", rejects the whole list.
        if (!f)
            return std::nullopt;
        // A repeated format is kept once, in the order it was first named: "png,jpg,PNG" gives
        // png, jpg.
        if (!formats.contains(*f))
            formats << *f;
    }
    return formats;
}

int whiteSharePercent(double share) {
    // Clamped before rounding so the stored percent is 1 to 100: 0.9 gives 90, 0 gives 1 and 1.5
    // gives 100.
    return int(std::lround(std::clamp(share, 0.01, 1.0) * 100));
}

OutputRules readOutputRules(const SettingsStore& s) {
    OutputRules r;
    r.minSize = sizeFromText(s.text(Setting::sRuleMin));
    r.maxSize = sizeFromText(s.text(Setting::sRuleMax));
    r.square = s.flag(Setting::bRuleSquare);
    r.maxKb = int(s.whole(Setting::iRuleMaxKB));
    // A list that does not read becomes the empty list, so no format rule is checked.
    r.formats = formatListFromText(s.text(Setting::sRuleFormats)).value_or(QList<OutputFormat>{});
    r.whiteBackground = s.flag(Setting::bRuleWhiteBg);
    const int share = int(s.whole(Setting::iRuleWhiteShare));
    // A stored value of 0 or less keeps the default 0.9; a stored 75 gives 0.75.
    r.whiteShare = share > 0 ? share / 100.0 : r.whiteShare;
    // 0 is a level (every pixel counts as white): a text that does not read is the default.
    const SettingEntry& level = settingEntry(Setting::iRuleWhiteLevel);
    // The level is read through textToWhole within the setting's own bounds. A text that yields no
    // value keeps 235.
    r.whiteLevel = int(
        textToWhole(s.text(Setting::iRuleWhiteLevel), level.minimum, level.maximum).value_or(r.whiteLevel));
    return r;
}

bool writeOutputRules(SettingsStore& s, const OutputRules& r) {
    // Each later line calls the setter before testing ok, so every value is still stored after an
    // earlier failure, and ok ends false if any setter failed. Writing "ok && s.set...()" instead
    // would skip the remaining setters.
    bool ok = s.setText(Setting::sRuleMin, r.minSize ? sizeText(*r.minSize) : QString());
    ok = s.setText(Setting::sRuleMax, r.maxSize ? sizeText(*r.maxSize) : QString()) && ok;
    ok = s.setFlag(Setting::bRuleSquare, r.square) && ok;
    ok = s.setWhole(Setting::iRuleMaxKB, r.maxKb) && ok;
    ok = s.setText(Setting::sRuleFormats, formatListText(r.formats)) && ok;
    ok = s.setFlag(Setting::bRuleWhiteBg, r.whiteBackground) && ok;
    ok = s.setWhole(Setting::iRuleWhiteShare, whiteSharePercent(r.whiteShare)) && ok;
    ok = s.setWhole(Setting::iRuleWhiteLevel, r.whiteLevel) && ok;
    return ok;
}

OutputSettings readOutputSettings(const SettingsStore& s) {
    OutputSettings o;
    o.fit = fitModeFromText(s.text(Setting::sFit)).value_or(o.fit);
    o.canvasColor = colorFromText(s.text(Setting::sCanvasColor)).value_or(o.canvasColor);
    o.noEnlarge = s.flag(Setting::bNoEnlarge);
    o.markWidthPercent = int(s.whole(Setting::iMarkWidthPercent));
    const QString format = s.text(Setting::sFormat);
    if (!format.trimmed().isEmpty())
        o.format = formatFromText(format);
    o.maxKb = int(s.whole(Setting::iMaxKB));
    // A floor that does not read is no floor at all: the default.
    const int floor = int(s.whole(Setting::iMinQuality));
    o.minQuality = floor > 0 ? floor : o.minQuality;
    o.metadata = metadataFromText(s.text(Setting::sMetadata)).value_or(o.metadata);
    o.sharpen = sharpenFromText(s.text(Setting::sSharpen)).value_or(o.sharpen);
    o.nameTemplate = s.text(Setting::sNameTemplate);
    o.rules = readOutputRules(s);
    return o;
}

bool writeOutputSettings(SettingsStore& s, const OutputSettings& o) {
    bool ok = s.setText(Setting::sFit, fitModeText(o.fit));
    ok = s.setText(Setting::sCanvasColor, colorText(o.canvasColor)) && ok;
    ok = s.setFlag(Setting::bNoEnlarge, o.noEnlarge) && ok;
    ok = s.setWhole(Setting::iMarkWidthPercent, o.markWidthPercent) && ok;
    // A missing override is stored as an empty text, which readOutputSettings reads back as no
    // override.
    ok = s.setText(Setting::sFormat, o.format ? formatText(*o.format) : QString()) && ok;
    ok = s.setWhole(Setting::iMaxKB, o.maxKb) && ok;
    ok = s.setWhole(Setting::iMinQuality, o.minQuality) && ok;
    ok = s.setText(Setting::sMetadata, metadataText(o.metadata)) && ok;
    ok = s.setText(Setting::sSharpen, sharpenText(o.sharpen)) && ok;
    ok = s.setText(Setting::sNameTemplate, o.nameTemplate) && ok;
    ok = writeOutputRules(s, o.rules) && ok;
    return ok;
}

OutputFormat runFormat(const OutputSettings& output, OutputFormat listed) {
    // The listed format is used only when the settings give none.
    return output.format.value_or(listed);
}

void applyOutputSettings(const OutputSettings& o, OutputFormat format, PictureOptions& options) {
    RenderSettings& r = options.render;
    r.fit = o.fit;
    r.canvasColor = o.canvasColor;
    r.neverEnlarge = o.noEnlarge;
    r.markWidthPercent = o.markWidthPercent;
    r.sharpen = o.sharpen;
    // Only a PNG output that is not fit onto a canvas keeps transparency. Every other format, and
    // any canvas fit, sets keepTransparency to false.
    r.keepTransparency = format == OutputFormat::Png && o.fit != FitMode::Canvas;
    options.maxKb = o.maxKb;
    options.minQuality = o.minQuality;
    options.metadata = o.metadata;
    options.nameTemplate = o.nameTemplate;
    options.rules = o.rules;
}

} // namespace mevo
