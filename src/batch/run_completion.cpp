/*
 * Finishes a batch run in a fixed order: it writes the upload page, opens the output folder and
 * the page, builds the status message, writes the rule report, restores the window, then writes
 * the error log and offers the log and the report for viewing. Each use of the launcher or the
 * dialogs first checks its seam, so with neither given only files are written and the message is
 * built.
 */
#include "batch/run_completion.h"

#include "batch/output_files.h"
#include "batch/run_report.h"
#include "core/seams.h"
#include "shell/launchers.h"

namespace mevo {

namespace {
const QString kFileManager = QStringLiteral("explorer.exe");
const QString kTextEditor = QStringLiteral("\\system32\\notepad.exe");
const QString kErrorsSavedTo = QStringLiteral("在处理过程中发生错误,这些错误已经保存到");
const QString kViewLogNow = QStringLiteral("现在查看错误记录吗？");
} // namespace

QString viewRuleReportQuestion(int breaks) {
    return QStringLiteral("有%1张图片不符合方案的要求。\r\n现在查看核对报告吗？").arg(breaks);
}

QString renamedNote(int renamed) {
    return QStringLiteral("其中%1张图片与前面的图片同名,已改名保存(文件名后加_2、_3…)。").arg(renamed);
}

QString viewErrorLogQuestion(const QString& outputDir) {
    // The log's full path is built from the output folder each time, so the question names the
    // file that writeErrorLog writes.
    return kErrorsSavedTo + errorLogPath(outputDir) + QStringLiteral("。\r\n") + kViewLogNow;
}

CompletionResult CompleteRun(const CompletionOptions& o, const CompletionSeams& seams) {
    CompletionResult result;
    const QString& outputDir = o.outputDir;

    // Only an upload run writes the page; pageWritten stays false otherwise, which also keeps the
    // page from being opened below.
    if (o.uploadOn)
        result.pageWritten = funCreateHtm(outputDir, o.uploads, o.pageShowsUrls, o.pageShowsPictures);
    if (o.openOutputFolder && seams.launcher)
        RunWindowsProgram(*seams.launcher, kFileManager, outputDir);
    if (o.uploadOn && o.openPage && result.pageWritten && seams.launcher)
        OpenWebPage(*seams.launcher, picUrlPagePath(outputDir));
    result.message = o.uploadOn ? kDoneUploaded : kDoneSaved;
    if (o.renamed > 0)
        result.message += renamedNote(o.renamed);
    // A run without a log, or whose outputs carry no rule checks, writes no report and leaves
    // reportWritten false.
    if (o.runLog && hasRuleChecks(*o.runLog)) {
        result.reportError = writeRuleReport(outputDir, *o.runLog);
        result.reportWritten = result.reportError.isEmpty();
        if (o.runLog->ruleBreaks > 0)
            result.message += ruleBreaksNote(o.runLog->ruleBreaks);
    }

    // The window is restored before any of the questions below is asked.
    if (seams.restoreWindow)
        seams.restoreWindow();

    if (o.hadErrors && o.saveErrorLog) {
        result.logWanted = true;
        result.logError = writeErrorLog(outputDir, o.errorLogText);
        if (result.logError.isEmpty() && seams.dialogs &&
            seams.dialogs->question(seams.parent, viewErrorLogQuestion(outputDir)) && seams.launcher)
            RunWindowsProgram(*seams.launcher, kTextEditor, errorLogPath(outputDir));
        // The errors note is added whether or not the log itself could be written.
        result.message += kDoneWithErrors;
    }
    // reportWritten is only set inside the block above, which requires a non-null runLog, so
    // runLog is set whenever this test reaches it.
    if (result.reportWritten && o.runLog->ruleBreaks > 0 && seams.dialogs &&
        seams.dialogs->question(seams.parent, viewRuleReportQuestion(o.runLog->ruleBreaks)) && seams.launcher)
        OpenWebPage(*seams.launcher, ruleReportPath(outputDir));
    return result;
}

} // namespace mevo
