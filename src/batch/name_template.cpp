#include "batch/name_template.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace mevo {

namespace {

// The source's name without its last extension, as the renaming rule takes it.
QString baseName(const QString& source) {
    const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString sku(const QString& base) {
    const qsizetype cut = base.indexOf(QRegularExpression(QStringLiteral("[_-]")));
    return cut > 0 ? base.left(cut) : base;
}

QString safeForFileName(QString name) {
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("_");
    return name;
}

} // namespace

QString expandNameTemplate(const QString& nameTemplate, const NameFields& f) {
    static const QRegularExpression field(
        QStringLiteral("\\{(name|n|w|h|profile|date|sku)(?::(\\d{1,2}))?\\}"));
    const QString base = baseName(f.source);
    QString out;
    qsizetype at = 0;
    for (auto it = field.globalMatch(nameTemplate); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += nameTemplate.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString key = m.captured(1);
        if (key == QLatin1String("name"))
            out += base;
        else if (key == QLatin1String("n"))
            out += QStringLiteral("%1").arg(f.number, m.captured(2).toInt(), 10, QLatin1Char('0'));
        else if (key == QLatin1String("w"))
            out += QString::number(f.size.width());
        else if (key == QLatin1String("h"))
            out += QString::number(f.size.height());
        else if (key == QLatin1String("profile"))
            out += f.profile;
        else if (key == QLatin1String("date"))
            out += f.date.toString(QStringLiteral("yyyyMMdd"));
        else
            out += sku(base);
    }
    out += nameTemplate.mid(at);
    return safeForFileName(out);
}

} // namespace mevo
