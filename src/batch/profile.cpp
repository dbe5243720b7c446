/*
 * Stores output profiles as small INI-style text files and converts between a Profile value and
 * that text. profileValueText turns each profile setting into text, and setProfileValue reads one
 * back with checks. profileFileText writes every key group by group, while parseProfileText
 * applies each valid line onto a default Profile and collects one problem message per skipped
 * line. The folder functions check a name with profileNameProblem before building its path, and
 * loading, saving, renaming and deleting go through those checks. The remaining functions turn a
 * Profile into render and picture options, or build one from the stored settings and the run list.
 */
#include "batch/profile.h"

#include "batch/name_template.h"

#include "core/program_folder.h"
#include "core/rounding.h"
#include "core/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <cmath>
#include <limits>

namespace mevo {

namespace {

// Size cap for a profile file: readProfileFile refuses larger files and reads at most this many
// bytes plus one.
constexpr qint64 kLargestProfileFile = 1024 * 1024;
// Limit in UTF-8 bytes for a profile's file name including ".ini", as profileNameProblem measures
// it.
constexpr int kLongestFileName = 255;
const QString kSuffix = QStringLiteral(".ini");
// The name does not end in ".ini", so profileNames never lists this marker as a profile.
const QString kExamplesMarker = QStringLiteral(".examples-installed");

// Shortest text that reads back to the same double, e.g. 0.5 gives "0.5" and 3.0 gives "3".
QString numberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// 0x00BBGGRR (the text watermark's colour) and an opaque QRgb.
QRgb rgbOfBgr(std::uint32_t bgr) {
    // Example: 0x0000FF gives qRgb(255, 0, 0), an opaque red; bits above the low 24 are ignored.
    return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
// Inverse of rgbOfBgr with alpha dropped: qRgb(0x12, 0x34, 0x56) gives 0x563412.
std::uint32_t bgrOfRgb(QRgb rgb) {
    return std::uint32_t(qRed(rgb)) | (std::uint32_t(qGreen(rgb)) << 8) | (std::uint32_t(qBlue(rgb)) << 16);
}

// Example: (0.5, 0.25) gives "0.5,0.25", which placeFromText reads back.
QString placeText(double x, double y) {
    return numberText(x) + QLatin1Char(',') + numberText(y);
}

// Needs exactly one comma and two finite numbers; blanks around each part are allowed. "0.5, 1"
// gives (0.5, 1), while "1,2,3", "x,1" and "nan,0" give nothing.
std::optional<std::pair<double, double>> placeFromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool okX = false, okY = false;
    const double x = parts[0].trimmed().toDouble(&okX);
    const double y = parts[1].trimmed().toDouble(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return std::pair{x, y};
}

// Trimmed text is returned as is when it is empty, already absolute or there is no base. Otherwise
// it is joined and cleaned: "marks/../a.png" below "/p" gives "/p/a.png".
QString pathFrom(const QString& text, const QString& relativeTo) {
    const QString path = text.trimmed();
    if (path.isEmpty() || relativeTo.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(relativeTo + QLatin1Char('/') + path);
}

// Counts C0 controls, DEL, C1 controls and the Unicode line and paragraph separators, per UTF-16
// unit. Tab (0x09) and U+2028 both count.
bool hasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

// Message for a whole number that failed textToWhole: flags get the fixed 0-or-1 wording, and
// other settings cite the entry's own minimum and maximum.
QString wholeRangeText(const SettingEntry& entry) {
    if (entry.kind == SettingKind::Flag)
        return QStringLiteral("应为0或1");
    return QStringLiteral("应为%1到%2之间的整数").arg(entry.minimum).arg(entry.maximum);
}

// A value for the file: as it is, or in double quotes with escapes when blanks at its ends,
// a quote at its start or a control character would not survive a line of its own.
QString quotedIfNeeded(const QString& value) {
    // Example: "abc" stays plain, while " abc", "\"x" or a value holding a tab gets quoted.
    // quotedIfNeeded and unquoted undo each other.
    const bool plain =
        !hasControlCharacter(value) && value == value.trimmed() && !value.startsWith(QLatin1Char('"'));
    if (plain)
        return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (hasControlCharacter(QString(c)))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// The text inside double quotes with its escapes undone; nothing when it is malformed.
std::optional<QString> unquoted(const QString& value) {
    // The caller has already seen the opening quote; a value must also end in one, so a lone quote
    // or "abc with no closing quote gives nothing.
    if (value.size() < 2 || !value.endsWith(QLatin1Char('"')))
        return std::nullopt;
    QString out;
    const qsizetype end = value.size() - 1;
    // Scans only between the outer quotes; an unescaped quote inside makes "a"b" malformed rather
    // than ending the value early.
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('"'))
            return std::nullopt;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash directly before the closing quote has nothing to escape.
        if (++i >= end)
            return std::nullopt;
        switch (value[i].unicode()) {
        case u'"':
            out += QLatin1Char('"');
            break;
        case u'\\':
            out += QLatin1Char('\\');
            break;
        case u'n':
            out += QLatin1Char('\n');
            break;
        case u'r':
            out += QLatin1Char('\r');
            break;
        case u't':
            out += QLatin1Char('\t');
            break;
        case u'u': {
            bool ok = false;
            const uint code = value.mid(i + 1, 4).toUInt(&ok, 16);
            if (!ok || i + 4 >= end)
                return std::nullopt;
            out += QChar(char16_t(code));
            i += 4;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Linear search of the settings table; the first entry whose key matches ignoring case wins.
const SettingEntry* findSetting(const QString& key) {
    for (const SettingEntry& entry : allSettings())
        if (key.compare(QLatin1String(entry.key), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

} // namespace

const QList<Setting>& profileSettings() {
    // Built once on first use, with thread-safe static initialisation. The four text-watermark and
    // quality settings come first, then every table entry in sFit's or bResize's group, in table
    // order; profileFileText writes keys in this order.
    static const QList<Setting> settings = [] {
        QList<Setting> list{Setting::sText, Setting::iSize, Setting::sFont, Setting::iJPGQ};
        for (const SettingEntry& entry : allSettings()) {
            const QLatin1String group(entry.group);
            if (group == settingGroup(Setting::sFit) || group == settingGroup(Setting::bResize))
                list << entry.id;
        }
        return list;
    }();
    return settings;
}

bool isProfileSetting(Setting setting) {
    // Linear search of the short list built by profileSettings.
    return profileSettings().contains(setting);
}

// Text form of one value, as setProfileValue accepts it back. Optional values give empty text when
// unset, and settings outside the profile give empty text.
QString profileValueText(const Profile& p, Setting setting) {
    const OutputSettings& o = p.output;
    const OutputRules& r = o.rules;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    switch (setting) {
    case Setting::sText:
        return p.textMark.Text;
    case Setting::iSize:
        return QString::number(p.textMark.Size);
    case Setting::sFont:
        return p.textMark.Font;
    case Setting::iJPGQ:
        return QString::number(p.quality);
    case Setting::sFit:
        return fitModeText(o.fit);
    case Setting::sCanvasColor:
        return colorText(o.canvasColor);
    case Setting::bNoEnlarge:
        return flag(o.noEnlarge);
    case Setting::iMarkWidthPercent:
        return QString::number(o.markWidthPercent);
    case Setting::sFormat:
        // Empty means no format override; setProfileValue reads empty text back as a reset.
        return o.format ? formatText(*o.format) : QString();
    case Setting::iMaxKB:
        return QString::number(o.maxKb);
    case Setting::iMinQuality:
        return QString::number(o.minQuality);
    case Setting::sMetadata:
        return metadataText(o.metadata);
    case Setting::sSharpen:
        return sharpenText(o.sharpen);
    case Setting::bResize:
        return flag(p.resize);
    case Setting::iWidth:
        // Both sides are empty when size holds nothing; saveProfile refuses such a profile, so
        // saved files always carry numbers here.
        return p.size ? QString::number(p.size->width) : QString();
    case Setting::iHeight:
        return p.size ? QString::number(p.size->height) : QString();
    case Setting::iColorMode:
        return QString::number(p.colorMode);
    case Setting::iAdjust:
        return QString::number(p.adjustAmount);
    case Setting::iBlur:
        return QString::number(p.blurAmount);
    case Setting::iRotate:
        return QString::number(p.rotateMode);
    case Setting::sBorder:
        return p.borderPath;
    case Setting::bTextMark:
        return flag(p.textMarkOn);
    case Setting::iTextPos:
        return QString::number(p.textPosition);
    case Setting::sTextColor:
        // The text watermark keeps its colour as BGR, so it is converted before colorText.
        return colorText(rgbOfBgr(p.textMark.Color));
    case Setting::sTextAt:
        return placeText(p.textX, p.textY);
    case Setting::bImageMark:
        return flag(p.imageMarkOn);
    case Setting::sMark:
        return p.markPath;
    case Setting::iMarkPos:
        return QString::number(p.imagePosition);
    case Setting::sMarkAt:
        return placeText(p.markX, p.markY);
    case Setting::sEncode:
        return formatText(p.listed);
    case Setting::bRename:
        return flag(p.renameOn);
    case Setting::sPrefix:
        return p.prefix;
    case Setting::sNameTemplate:
        return o.nameTemplate;
    case Setting::sRuleMin:
        return r.minSize ? sizeText(*r.minSize) : QString();
    case Setting::sRuleMax:
        return r.maxSize ? sizeText(*r.maxSize) : QString();
    case Setting::bRuleSquare:
        return flag(r.square);
    case Setting::iRuleMaxKB:
        return QString::number(r.maxKb);
    case Setting::sRuleFormats:
        return formatListText(r.formats);
    case Setting::bRuleWhiteBg:
        return flag(r.whiteBackground);
    case Setting::iRuleWhiteShare:
        // whiteShare is a fraction written as a percent; setProfileValue divides by 100, so 35
        // reads back as 0.35.
        return QString::number(whiteSharePercent(r.whiteShare));
    case Setting::iRuleWhiteLevel:
        return QString::number(r.whiteLevel);
    default:
        return {};
    }
}

// Two stages: whole and flag settings go through textToWhole within the entry's minimum and
// maximum, and the rest through their own readers. Each refusal returns its message before any
// field is written; an empty result means the value was applied.
QString setProfileValue(Profile& p, Setting setting, const QString& text, const QString& relativeTo) {
    const SettingEntry& entry = settingEntry(setting);
    OutputSettings& o = p.output;
    OutputRules& r = o.rules;

    if (entry.kind == SettingKind::Whole || entry.kind == SettingKind::Flag) {
        const auto value = textToWhole(text, entry.minimum, entry.maximum);
        if (!value)
            return wholeRangeText(entry);
        const std::int64_t v = *value;
        // Within the entry's range, any nonzero value switches a flag on.
        const bool on = v != 0;
        switch (setting) {
        case Setting::iSize:
            p.textMark.Size = int(v);
            break;
        case Setting::iJPGQ:
            p.quality = int(v);
            break;
        case Setting::bNoEnlarge:
            o.noEnlarge = on;
            break;
        case Setting::iMarkWidthPercent:
            o.markWidthPercent = int(v);
            break;
        case Setting::iMaxKB:
            o.maxKb = int(v);
            break;
        case Setting::iMinQuality:
            o.minQuality = int(v);
            break;
        case Setting::bResize:
            p.resize = on;
            break;
        case Setting::iWidth:
            // Setting one side keeps the other from the current size, or from TargetSize's default
            // when there is none. iWidth and iHeight can therefore arrive in either order.
            p.size = TargetSize{v, p.size.value_or(TargetSize{}).height};
            break;
        case Setting::iHeight:
            p.size = TargetSize{p.size.value_or(TargetSize{}).width, v};
            break;
        case Setting::iColorMode:
            p.colorMode = int(v);
            break;
        case Setting::iAdjust:
            p.adjustAmount = std::int32_t(v);
            break;
        case Setting::iBlur:
            p.blurAmount = std::int32_t(v);
            break;
        case Setting::iRotate:
            p.rotateMode = int(v);
            break;
        case Setting::bTextMark:
            p.textMarkOn = on;
            break;
        case Setting::iTextPos:
            p.textPosition = int(v);
            break;
        case Setting::bImageMark:
            p.imageMarkOn = on;
            break;
        case Setting::iMarkPos:
            p.imagePosition = int(v);
            break;
        case Setting::bRename:
            p.renameOn = on;
            break;
        case Setting::bRuleSquare:
            r.square = on;
            break;
        case Setting::iRuleMaxKB:
            r.maxKb = int(v);
            break;
        case Setting::bRuleWhiteBg:
            r.whiteBackground = on;
            break;
        case Setting::iRuleWhiteShare:
            // Percent to fraction: 35 becomes 0.35.
            r.whiteShare = double(v) / 100.0;
            break;
        case Setting::iRuleWhiteLevel:
            r.whiteLevel = int(v);
            break;
        default:
            return QStringLiteral("不是输出方案的设置项");
        }
        return {};
    }

    // Most values are read trimmed, but sText, sPrefix and sNameTemplate use the text as given, so
    // blanks kept by quoting survive.
    const QString t = text.trimmed();
    switch (setting) {
    case Setting::sText:
        p.textMark.Text = text;
        return {};
    case Setting::sFont:
        p.textMark.Font = t;
        return {};
    case Setting::sFit:
        if (const auto fit = fitModeFromText(t)) {
            o.fit = *fit;
            return {};
        }
        return QStringLiteral("应为 width、long、inside 或 canvas");
    case Setting::sCanvasColor:
    case Setting::sTextColor:
        // The canvas colour is stored as a QRgb and the text colour as BGR, so they share one
        // parse but store differently.
        if (const auto color = colorFromText(t)) {
            if (setting == Setting::sCanvasColor)
                o.canvasColor = *color;
            else
                p.textMark.Color = bgrOfRgb(*color);
            return {};
        }
        return QStringLiteral("应为 #RRGGBB 形式的颜色");
    case Setting::sFormat:
        // Empty text clears the override instead of being an error.
        if (t.isEmpty()) {
            o.format.reset();
            return {};
        }
        if (const auto f = formatFromText(t)) {
            o.format = *f;
            return {};
        }
        return QStringLiteral("应为 jpg、bmp、webp、png 或空白");
    case Setting::sMetadata:
        if (const auto m = metadataFromText(t)) {
            o.metadata = *m;
            return {};
        }
        return QStringLiteral("应为 strip、keep 或 keep-gps");
    case Setting::sSharpen:
        if (const auto s = sharpenFromText(t)) {
            o.sharpen = *s;
            return {};
        }
        return QStringLiteral("应为 off、light、normal 或 strong");
    case Setting::sBorder:
        // A relative path is resolved below relativeTo when that is given (see pathFrom).
        p.borderPath = pathFrom(t, relativeTo);
        return {};
    case Setting::sMark:
        p.markPath = pathFrom(t, relativeTo);
        return {};
    case Setting::sTextAt:
    case Setting::sMarkAt:
        if (const auto at = placeFromText(t)) {
            if (setting == Setting::sTextAt)
                std::tie(p.textX, p.textY) = *at;
            else
                std::tie(p.markX, p.markY) = *at;
            return {};
        }
        return QStringLiteral("应为“横向比例,纵向比例”,如 0.5,0.5");
    case Setting::sEncode:
        // f is optional; an unreadable format holds nothing and compares unequal to both. Formats
        // other than jpg and bmp are refused here.
        if (const auto f = formatFromText(t); f == OutputFormat::Jpg || f == OutputFormat::Bmp) {
            p.listed = *f;
            return {};
        }
        return QStringLiteral("应为 jpg 或 bmp");
    case Setting::sPrefix:
        // The prefix becomes part of a file name: it may not lead into another folder.
        if (text.contains(QLatin1Char('/')) || hasControlCharacter(text))
            return QStringLiteral("文件名前缀中不能有“/”或控制字符");
        p.prefix = text;
        return {};
    case Setting::sNameTemplate:
        if (const QString problem = nameTemplateProblem(text); !problem.isEmpty())
            return problem;
        o.nameTemplate = text;
        return {};
    case Setting::sRuleMin:
    case Setting::sRuleMax: {
        // The reference picks which rule to change, so minimum and maximum share one parse; empty
        // text clears the rule.
        std::optional<QSize>& rule = setting == Setting::sRuleMin ? r.minSize : r.maxSize;
        if (t.isEmpty()) {
            rule.reset();
            return {};
        }
        if (const auto size = sizeFromText(t)) {
            rule = *size;
            return {};
        }
        return QStringLiteral("应为“宽x高”,如 800x800,或空白");
    }
    case Setting::sRuleFormats:
        if (const auto formats = formatListFromText(t)) {
            r.formats = *formats;
            return {};
        }
        return QStringLiteral("应为用逗号分开的 jpg、bmp、webp、png,或空白");
    default:
        return QStringLiteral("不是输出方案的设置项");
    }
}

// Decodes UTF-8 with replacement and drops a leading byte-order mark. Lines are split on '\n' and
// trimmed, so CRLF endings lose their '\r'. Line numbers in messages count from 1.
ProfileRead parseProfileText(const QByteArray& bytes, const QString& fileLabel, const QString& relativeTo) {
    ProfileRead read;
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    // Undecodable bytes are reported once, and reading continues on the replaced text.
    if (decode.hasError())
        read.problems << QStringLiteral("%1: 不是UTF-8文本,无法识别的字符已替换").arg(fileLabel);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const QStringList lines = text.split(QLatin1Char('\n'));
    QString group;
    QSet<Setting> seen;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("%1 第%2行").arg(fileLabel).arg(n + 1);
        // A header sets the group for the following keys. It is not checked here; keys under an
        // unknown header fail the group check below.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq is -1 when there is no '=' and 0 when the key is empty; both are skipped.
        if (eq <= 0) {
            read.problems << QStringLiteral("%1: 无法识别“%2”,已跳过").arg(where, line);
            continue;
        }
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        const SettingEntry* entry = findSetting(key);
        if (!entry) {
            read.problems << QStringLiteral("%1: 未知的设置项“%2”,已跳过").arg(where, key);
            continue;
        }
        if (!isProfileSetting(entry->id)) {
            read.problems << QStringLiteral("%1: “%2”不是输出方案的设置项,已跳过").arg(where, key);
            continue;
        }
        // Groups match ignoring case; keys before any header have an empty group.
        if (group.compare(QLatin1String(entry->group), Qt::CaseInsensitive) != 0) {
            read.problems
                << QStringLiteral("%1: “%2”应在[%3]组中,已跳过").arg(where, key, QLatin1String(entry->group));
            continue;
        }
        // Only a value that starts with a quote is unquoted, which keeps the blanks inside it that
        // trimming would otherwise remove.
        if (value.startsWith(QLatin1Char('"'))) {
            const auto inner = unquoted(value);
            if (!inner) {
                read.problems << QStringLiteral("%1: “%2”的引号或转义不完整,已跳过").arg(where, key);
                continue;
            }
            value = *inner;
        }
        // A refused value leaves any earlier value for the same key in place.
        const QString why = setProfileValue(read.profile, entry->id, value, relativeTo);
        if (!why.isEmpty()) {
            read.problems << QStringLiteral("%1: “%2”的值“%3”无效(%4),已跳过").arg(where, key, value, why);
            continue;
        }
        // seen records only applied values, and a later one overwrites the earlier. iJPGQ=80 then
        // iJPGQ=90 gives 90 with one report on the second line.
        if (seen.contains(entry->id))
            read.problems << QStringLiteral("%1: “%2”重复出现,以这一行为准").arg(where, key);
        seen.insert(entry->id);
    }
    return read;
}

// Checks existence, then size, then opening; each failure returns a default profile with only
// error set.
ProfileRead readProfileFile(const QString& path, const QString& relativeTo) {
    QFile f(path);
    if (!f.exists()) {
        ProfileRead missing;
        missing.error = QStringLiteral("找不到输出方案文件 %1").arg(path);
        return missing;
    }
    if (f.size() > kLargestProfileFile) {
        ProfileRead large;
        large.error = QStringLiteral("%1 太大,不是输出方案文件").arg(path);
        return large;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        ProfileRead unreadable;
        unreadable.error = QStringLiteral("无法读取 %1: %2").arg(path, f.errorString());
        return unreadable;
    }
    // Reads at most the limit plus one byte, so memory stays bounded even if the file grows after
    // the size check.
    return parseProfileText(f.read(kLargestProfileFile + 1), path, relativeTo);
}

// Comment lines come first, then a group header whenever a setting's group differs from the
// previous one's. Each key=value line follows, quoted when needed, and the whole is encoded as
// UTF-8 without a byte-order mark.
QByteArray profileFileText(const Profile& profile) {
    QString out = QStringLiteral("; Mevo图片批处理 输出方案\n"
                                 "; 可以用文本编辑器修改: 每行一个“键=值”,以分号开头的行是注释。\n"
                                 "; 没写的键取默认值; 写错的键在载入时会指出并跳过。\n");
    QString group;
    for (const Setting s : profileSettings()) {
        const QString g = settingGroup(s);
        if (g != group) {
            out += QStringLiteral("\n[%1]\n").arg(g);
            group = g;
        }
        out += settingKey(s) + QLatin1Char('=') + quotedIfNeeded(profileValueText(profile, s)) +
               QLatin1Char('\n');
    }
    return out.toUtf8();
}

QString profileFolder() {
    // The folder sits next to the settings file, under "profiles".
    return QFileInfo(SettingsStore::defaultPath()).path() + QStringLiteral("/profiles");
}

QString profileNameProblem(const QString& name) {
    // The order of checks decides the message: "  " reports an empty name, not blanks at the ends.
    if (name.trimmed().isEmpty())
        return QStringLiteral("方案名称不能为空");
    if (name != name.trimmed())
        return QStringLiteral("方案名称的开头和结尾不能是空格");
    if (name.contains(QLatin1Char('/')))
        return QStringLiteral("方案名称中不能有“/”");
    // Refused anywhere in the name, so "a..b" fails too.
    if (name.contains(QLatin1String("..")))
        return QStringLiteral("方案名称中不能有“..”");
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("方案名称不能以“.”开头");
    if (hasControlCharacter(name))
        return QStringLiteral("方案名称中不能有控制字符");
    // Measured in UTF-8 bytes: 83 three-byte CJK characters give 249 + 4 = 253 and pass, while 84
    // give 256 and fail.
    if ((name + kSuffix).toUtf8().size() > kLongestFileName)
        return QStringLiteral("方案名称太长");
    return {};
}

QString profileFilePath(const QString& folder, const QString& name) {
    // Builds the path without checking the name; the callers check it first.
    return folder + QLatin1Char('/') + name + kSuffix;
}

bool profileExists(const QString& folder, const QString& name) {
    // An invalid name gives false without touching the file system; the path must be a regular
    // file, not a folder.
    return profileNameProblem(name).isEmpty() && QFileInfo(profileFilePath(folder, name)).isFile();
}

QStringList profileNames(const QString& folder) {
    QStringList names;
    // Sorted by name ignoring case.
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        // Keeps only names ending in exactly ".ini", and drops any that profileNameProblem
        // refuses, such as ".x.ini".
        if (!file.endsWith(kSuffix))
            continue;
        const QString name = file.left(file.size() - kSuffix.size());
        if (profileNameProblem(name).isEmpty())
            names << name;
    }
    return names;
}

// Checks the name, then existence, then reads; the name is set on the result even when reading
// gave an error.
ProfileRead loadProfile(const QString& folder, const QString& name, const QString& relativeTo) {
    ProfileRead read;
    if (const QString problem = profileNameProblem(name); !problem.isEmpty()) {
        read.error = QStringLiteral("“%1”: %2").arg(name, problem);
        return read;
    }
    if (!profileExists(folder, name)) {
        read.error = QStringLiteral("没有名为“%1”的输出方案(在 %2 中)").arg(name, folder);
        return read;
    }
    read = readProfileFile(profileFilePath(folder, name), relativeTo);
    read.profile.name = name;
    return read;
}

// Checks run in order: name, a size with numbers, no unwanted replacement, then folder creation.
// Only then is the file written through writeFileAtomically.
QString saveProfile(const QString& folder, const QString& name, const Profile& profile, bool replace) {
    if (const QString problem = profileNameProblem(name); !problem.isEmpty())
        return QStringLiteral("“%1”: %2").arg(name, problem);
    if (!profile.size)
        return QStringLiteral("宽度或高度不是数字,无法保存为输出方案");
    if (!replace && QFileInfo::exists(profileFilePath(folder, name)))
        return QStringLiteral("已经有名为“%1”的输出方案").arg(name);
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法建立文件夹 %1").arg(folder);
    const WriteOutcome written = writeFileAtomically(profileFilePath(folder, name), profileFileText(profile));
    if (!written.ok)
        return QStringLiteral("无法保存输出方案“%1”: %2").arg(name, written.reason);
    return {};
}

QString renameProfile(const QString& folder, const QString& from, const QString& to, bool replace) {
    if (const QString problem = profileNameProblem(to); !problem.isEmpty())
        return QStringLiteral("“%1”: %2").arg(to, problem);
    if (!profileExists(folder, from))
        return QStringLiteral("没有名为“%1”的输出方案").arg(from);
    // Renaming to the same name succeeds once the source is known to exist.
    if (from == to)
        return {};
    const QString target = profileFilePath(folder, to);
    // With replace, an existing target is removed before the rename.
    if (QFileInfo::exists(target)) {
        if (!replace)
            return QStringLiteral("已经有名为“%1”的输出方案").arg(to);
        if (!QFile::remove(target))
            return QStringLiteral("无法替换输出方案“%1”").arg(to);
    }
    if (!QFile::rename(profileFilePath(folder, from), target))
        return QStringLiteral("无法把“%1”改名为“%2”").arg(from, to);
    return {};
}

QString deleteProfile(const QString& folder, const QString& name) {
    // profileExists also refuses invalid names, so no path outside the folder is removed.
    if (!profileExists(folder, name))
        return QStringLiteral("没有名为“%1”的输出方案").arg(name);
    if (!QFile::remove(profileFilePath(folder, name)))
        return QStringLiteral("无法删除输出方案“%1”").arg(name);
    return {};
}

bool installExampleProfiles(const QString& folder, const QString& examples) {
    if (!QDir().mkpath(folder))
        return false;
    const QString marker = folder + QLatin1Char('/') + kExamplesMarker;
    // The marker records that copying already happened once, so deleted examples are not copied
    // back.
    if (QFile::exists(marker))
        return true;
    const QDir from(examples);
    // Nothing to copy (the examples were not installed): try again next time.
    if (examples.isEmpty() || !from.exists())
        return true;
    // Copies each example .ini not already present, never overwriting a user's file; a failed copy
    // is not reported.
    for (const QString& file : from.entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        const QString target = folder + QLatin1Char('/') + file;
        if (!QFile::exists(target))
            QFile::copy(from.filePath(file), target);
    }
    // The marker is written after copying; only a failed mkpath makes the result false.
    QFile f(marker);
    if (f.open(QIODevice::WriteOnly))
        f.write("example profiles copied once; delete this file to copy them again\n");
    return true;
}

QString exampleProfileFolder() {
    return resourceFolder() + QStringLiteral("/profiles");
}

QStringList missingProfileFiles(const Profile& p) {
    QStringList missing;
    // The border is checked only when a path is set.
    if (!p.borderPath.isEmpty() && !QFileInfo(p.borderPath).isFile())
        missing << QStringLiteral("边框图片 %1").arg(p.borderPath);
    // The watermark picture is checked whenever its switch is on, so an empty path with the switch
    // on is reported as missing.
    if (p.imageMarkOn && !QFileInfo(p.markPath).isFile())
        missing << QStringLiteral("水印图片 %1").arg(p.markPath);
    return missing;
}

OutputFormat profileFormat(const Profile& p) {
    return runFormat(p.output, p.listed);
}

// Builds inside a PictureOptions so applyOutputSettings can fill in its share. The mark
// coordinates are assigned after that call, so the profile's own values are final, and only the
// render part is returned.
RenderSettings profileRenderSettings(const Profile& p) {
    PictureOptions o;
    RenderSettings& r = o.render;
    r.resize = p.resize;
    r.size = p.size;
    r.ColorMode = p.colorMode;
    r.AdjustAmount = p.adjustAmount;
    r.BlurAmount = p.blurAmount;
    r.RotateMode = p.rotateMode;
    r.textPosition = markPositionFromIndex(p.textPosition);
    r.imagePosition = markPositionFromIndex(p.imagePosition);
    r.BorderImagePath = p.borderPath;
    r.MarkImagePath = p.markPath;
    r.imageMarkOn = p.imageMarkOn;
    r.textMarkOn = p.textMarkOn;
    r.textMarkStyle = p.textMark;
    // The output settings' share (fit, canvas, sharpening, the watermark's size, transparency).
    applyOutputSettings(p.output, profileFormat(p), o);
    r.TextMarkX = p.textX;
    r.TextMarkY = p.textY;
    r.ImageMarkX = p.markX;
    r.ImageMarkY = p.markY;
    return r;
}

PictureOptions profilePictureOptions(const Profile& p) {
    PictureOptions o;
    const OutputFormat format = profileFormat(p);
    applyOutputSettings(p.output, format, o);
    // Replaces the render part from the call above with profileRenderSettings, which applies the
    // output settings itself.
    o.render = profileRenderSettings(p);
    o.renameOn = p.renameOn;
    o.NamePrefix = p.prefix;
    o.quality = p.quality;
    o.format = format;
    o.profileName = p.name;
    return o;
}

// Only the text watermark's text, size and font, the quality and the output settings come from the
// store; the rest keep Profile's defaults and the text colour is 0.
Profile profileFromSettings(const SettingsStore& settings) {
    Profile p;
    p.textMark.Text = settings.text(Setting::sText);
    p.textMark.Size = int(settings.whole(Setting::iSize));
    p.textMark.Font = settings.text(Setting::sFont);
    p.textMark.Color = 0;
    // A stored quality that does not read gives 0, as it does in the window.
    p.quality = int(settings.whole(Setting::iJPGQ));
    p.output = readOutputSettings(settings);
    return p;
}

// Splits on '/', drops empty parts and keeps the first of any repeat, comparing case-sensitively:
// "a//b/a" gives ["a", "b"].
QStringList runProfileList(const QString& stored) {
    QStringList names;
    for (const QString& name : stored.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (!names.contains(name))
            names << name;
    return names;
}

QString runProfileText(const QStringList& names) {
    // Normalises through runProfileList: ["b", "", "b", "a"] gives "b/a".
    return runProfileList(names.join(QLatin1Char('/'))).join(QLatin1Char('/'));
}

} // namespace mevo
