/*
 * Turns a run's log into two reports: an HTML page for people and a JSON file for scripts. The
 * page lists only outputs that were written, sorted so that outputs breaking a rule come first,
 * with each rule check coloured by whether it was met. The JSON lists every report, written or
 * not, with its raw figures. Both go through writeWholeFile, whose returned text is empty on
 * success and otherwise says why the write failed; callers such as CompleteRun test that text.
 */
#include "batch/run_report.h"

#include "batch/output_files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace mevo {

namespace {

QString html(const QString& text) {
    return text.toHtmlEscaped();
}

QString formatName(OutputFormat format) {
    // Drops the extension's first character and upper-cases the rest; the JSON lowers it again.
    return outputExtension(format).mid(1).toUpper();
}

QString kilobytes(qint64 bytes) {
    // Rounds up to whole kilobytes: 1 byte and 1024 bytes both give "1 KB", 1025 bytes gives "2
    // KB", 0 gives "0 KB".
    return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

} // namespace

// True as soon as one report has a check, even one that was met; a run where every check passed
// still gets a report.
bool hasRuleChecks(const RunLog& log) {
    for (const PictureReport& r : log.reports)
        if (!r.checks.isEmpty())
            return true;
    return false;
}

QString ruleReportPath(const QString& outputDir) {
    return outputDir + QLatin1Char('/') + kRuleReportName;
}

QString ruleBreaksNote(int breaks) {
    return QStringLiteral("其中%1张图片不符合方案的要求,详见%2。").arg(breaks).arg(kRuleReportName);
}

QString writeRuleReport(const QString& outputDir, const RunLog& log) {
    QList<const PictureReport*> rows;
    // Pointers into log.reports, which must outlive rows; outputs that were not written are left
    // off the page.
    for (const PictureReport& r : log.reports)
        if (r.written)
            rows << &r;
    // Outputs that break a rule first, each group in list order.
    std::stable_sort(rows.begin(), rows.end(), [](const PictureReport* a, const PictureReport* b) {
        // True only when a breaks a rule and b does not, a strict ordering; the stable sort keeps
        // list order inside each group.
        return a->brokeRule() && !b->brokeRule();
    });
    QString page =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>核对报告</title>\n"
                       "<style>body{font-family:sans-serif;font-size:14px}table{border-collapse:collapse}"
                       "td,th{border:1px solid #bbb;padding:3px 8px;text-align:left}.met{color:#18794e}"
                       ".broken{color:#c62828;font-weight:bold}</style></head><body>\n");
    // The note is escaped because it holds the report's file name.
    page += QStringLiteral("<h2>核对报告</h2>\n<p>%1</p>\n")
                .arg(log.ruleBreaks > 0 ? html(ruleBreaksNote(log.ruleBreaks))
                                        : QStringLiteral("所有图片都符合方案的要求。"));
    page += QStringLiteral("<table>\n<tr><th>图片</th><th>方案</th><th>尺寸</th><th>大小</th><th>格式</th>"
                           "<th>要求</th></tr>\n");
    for (const PictureReport* r : std::as_const(rows)) {
        QStringList checks;
        for (const RuleCheck& c : r->checks)
            checks << QStringLiteral("<span class=\"%1\">%2 %3: %4</span>")
                          .arg(c.met ? QStringLiteral("met") : QStringLiteral("broken"),
                               c.met ? QStringLiteral("✓") : QStringLiteral("✗"), html(c.rule),
                               html(c.actual));
        // The output by its place below the output folder, as a link to it; its source in the
        // tip. One pass of arg(): a percent sign in a value is not taken for a place marker.
        const QString relative = QDir(QFileInfo(outputDir).absoluteFilePath())
                                     .relativeFilePath(QFileInfo(r->outputPath).absoluteFilePath());
        // Every character but '/' is percent-encoded, so a space, '#', '%' or a non-ASCII name
        // stays a working link; outputDir and the output path are both made absolute first, so a
        // relative outputDir still gives the path below it.
        const QString href = QString::fromLatin1(QUrl::toPercentEncoding(relative, QByteArrayLiteral("/")));
        page += QStringLiteral(
                    "<tr class=\"%1\"><td title=\"%2\"><a href=\"%3\">%4</a></td><td>%5</td><td>%6</td>"
                    "<td>%7</td><td>%8</td><td>%9</td></tr>\n")
                    .arg(r->brokeRule() ? QStringLiteral("broken-row") : QStringLiteral("met-row"),
                         html(r->source), html(href), html(relative), html(r->profileName),
                         QStringLiteral("%1×%2").arg(r->size.width()).arg(r->size.height()),
                         kilobytes(r->bytes), formatName(r->format), checks.join(QStringLiteral("<br>")));
    }
    page += QStringLiteral("</table>\n</body></html>\n");
    // UTF-8 bytes, matching the page's meta charset.
    return writeWholeFile(ruleReportPath(outputDir), page.toUtf8());
}

QString writeRuleReportJson(const QString& path, const RunLog& log) {
    QJsonArray outputs;
    for (const PictureReport& r : log.reports) {
        QJsonArray checks;
        for (const RuleCheck& c : r.checks)
            checks.append(QJsonObject{{QStringLiteral("rule"), c.rule},
                                      {QStringLiteral("actual"), c.actual},
                                      {QStringLiteral("met"), c.met}});
        // Unlike the page, every report appears here, with written telling which files exist.
        outputs.append(QJsonObject{{QStringLiteral("source"), r.source},
                                   {QStringLiteral("output"), r.outputPath},
                                   {QStringLiteral("profile"), r.profileName},
                                   {QStringLiteral("width"), r.size.width()},
                                   {QStringLiteral("height"), r.size.height()},
                                   {QStringLiteral("bytes"), double(r.bytes)},
                                   {QStringLiteral("format"), formatName(r.format).toLower()},
                                   {QStringLiteral("written"), r.written},
                                   {QStringLiteral("rules"), checks}});
    }
    const QJsonObject root{{QStringLiteral("outputs"), outputs},
                           {QStringLiteral("ruleBreaks"), log.ruleBreaks}};
    return writeWholeFile(path, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

} // namespace mevo
