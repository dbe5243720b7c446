#pragma once

#include "batch/batch_run.h"

#include <QString>

namespace mevo {

inline const QString kRuleReportName = QStringLiteral("核对报告.htm");

// Whether any output of the run was checked against rules (only then is there a report).
bool hasRuleChecks(const RunLog& log);

// 核对报告.htm in the output folder: every output with its profile, size, kilobytes and format,
// and each rule of its profile, met in green and broken in red; outputs that break a rule
// first. UTF-8, written atomically. Returns an empty text, or why it could not be written.
QString writeRuleReport(const QString& outputDir, const RunLog& log);
QString ruleReportPath(const QString& outputDir);

// The same as JSON (for scripts): {"outputs": [{"source", "output", "profile", "width",
// "height", "bytes", "format", "written", "rules": [{"rule", "actual", "met"}]}],
// "ruleBreaks": N}.
QString writeRuleReportJson(const QString& path, const RunLog& log);

// "其中N张图片不符合方案的要求,详见核对报告。"
QString ruleBreaksNote(int breaks);

} // namespace mevo
