/*
 * Expands a name template into an output file name: each brace group that fieldPattern finds is
 * replaced by fieldText's value, or kept as written when fieldText gives nothing. Characters that
 * unfitForFileName rejects then become "_", the text is cut to kLongestTemplateName bytes of
 * UTF-8, and an empty, "." or ".." result becomes "_". nameTemplateProblem runs the same matching
 * to name the first group that fieldText rejects.
 */
#include "batch/name_template.h"

#include <QRegularExpression>

namespace mevo {

namespace {

// Upper bound of K in {n:K}, so {n:0} and {n:10} are not fields and stay in the name as typed.
constexpr int kMostDigits = 9;

// "{field}" or "{n:K}": the name and, for {n:K}, the digits after the colon.
const QRegularExpression& fieldPattern() {
    // Built once on first use and then shared. The capture excludes braces, so in "{a{n}" only
    // "{n}" matches.
    static const QRegularExpression field(QStringLiteral("\\{([^{}]*)\\}"));
    return field;
}

QString baseName(const QString& source) {
    // lastIndexOf gives -1 without a "/", so mid(0) keeps the whole text. "dir/photo.1.PNG" gives
    // "photo.1".
    QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

QString productCode(const QString& base) {
    qsizetype end = base.size();
    // The earlier of the first "_" and the first "-" ends the code: "AB-12_x" gives "AB".
    for (const QChar stop : {QLatin1Char('_'), QLatin1Char('-')}) {
        const qsizetype at = base.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    return base.left(end);
}

// The text of one field; nothing when the field is not one.
std::optional<QString> fieldText(const QString& field, const NameFields& f) {
    const QString name = field.trimmed().toLower();
    if (name == QLatin1String("name"))
        return baseName(f.source);
    if (name == QLatin1String("sku"))
        return productCode(baseName(f.source));
    if (name == QLatin1String("n"))
        return QString::number(f.number);
    if (name.startsWith(QLatin1String("n:"))) {
        bool ok = false;
        const int digits = name.mid(2).trimmed().toInt(&ok);
        if (!ok || digits < 1 || digits > kMostDigits)
            return std::nullopt;
        // The sign is split off before padding, so -7 with {n:3} gives "-007" rather than "00-7".
        // Widening to qint64 keeps the negation of the smallest int in range.
        const QString number = QString::number(f.number < 0 ? -qint64(f.number) : qint64(f.number));
        return (f.number < 0 ? QStringLiteral("-") : QString()) +
               number.rightJustified(digits, QLatin1Char('0'));
    }
    if (name == QLatin1String("w"))
        return f.size.isValid() ? QString::number(f.size.width()) : QString();
    if (name == QLatin1String("h"))
        return f.size.isValid() ? QString::number(f.size.height()) : QString();
    if (name == QLatin1String("profile"))
        return f.profile;
    if (name == QLatin1String("date"))
        return f.date.isValid() ? f.date.toString(QStringLiteral("yyyyMMdd")) : QString();
    return std::nullopt;
}

bool unfitForFileName(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
        return true;
    switch (u) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

// Cut to at most `bytes` of UTF-8, never inside a character (a surrogate pair stays whole).
QString cutToBytes(const QString& text, int bytes) {
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        // Each character's own UTF-8 length is measured. With a limit of 3, "aé€" keeps "aé" (1 +
        // 2 bytes), because "€" would add 3 more.
        const int size = int(text.mid(i, units).toUtf8().size());
        if (used + size > bytes)
            break;
        used += size;
        i += units;
    }
    return text.left(i);
}

} // namespace

QString expandNameTemplate(const QString& nameTemplate, const NameFields& fields) {
    QString out;
    qsizetype last = 0;
    for (auto it = fieldPattern().globalMatch(nameTemplate); it.hasNext();) {
        const auto m = it.next();
        out += nameTemplate.mid(last, m.capturedStart() - last);
        // An unknown group such as "{nr}" goes back into the name as captured, braces included.
        out += fieldText(m.captured(1), fields).value_or(m.captured(0));
        last = m.capturedEnd();
    }
    out += nameTemplate.mid(last);
    for (QChar& c : out)
        if (unfitForFileName(c))
            c = QLatin1Char('_');
    out = cutToBytes(out, kLongestTemplateName);
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return QStringLiteral("_");
    return out;
}

QString nameTemplateProblem(const QString& nameTemplate) {
    // Default fields are enough here, because whether fieldText accepts a group depends only on
    // the group's name, never on the values.
    const NameFields probe;
    for (auto it = fieldPattern().globalMatch(nameTemplate); it.hasNext();) {
        const auto m = it.next();
        if (!fieldText(m.captured(1), probe))
            return QStringLiteral("未知的字段%1(可用: {name} {sku} {n} {n:4} {w} {h} {profile} {date})")
                .arg(m.captured(0));
    }
    return {};
}

} // namespace mevo
