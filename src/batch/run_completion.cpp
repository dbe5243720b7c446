#include "batch/run_completion.h"

#include "app/seams.h"
#include "batch/output_files.h"
#include "shell/launchers.h"

namespace mevo {

namespace {
const QString kFileManager = QStringLiteral("explorer.exe");
const QString kTextEditor = QStringLiteral("\\system32\\notepad.exe");
const QString kErrorsSavedTo = QStringLiteral("在处理过程中发生错误,这些错误已经保存到");
const QString kViewLogNow = QStringLiteral("现在查看错误记录吗？");
} // namespace

QString viewErrorLogQuestion(const QString& outputDir) {
    return kErrorsSavedTo + errorLogPath(outputDir) + QStringLiteral("。\r\n") + kViewLogNow;
}

CompletionResult CompleteRun(AppState& state, bool uploadOn, const QList<UploadedPicture>& uploads,
                             const CompletionSeams& seams) {
    CompletionResult result;
    const QString outputDir = state.OutputDir;

    if (uploadOn)
        result.pageWritten = funCreateHtm(outputDir, uploads, state.bShowURL != 0, state.bShowURLPic != 0);
    if (state.bAutoODir != 0 && seams.launcher)
        RunWindowsProgram(*seams.launcher, kFileManager, outputDir);
    if (uploadOn && state.bAutoURL != 0 && result.pageWritten && seams.launcher)
        OpenWebPage(*seams.launcher, picUrlPagePath(outputDir));
    result.message = uploadOn ? kDoneUploaded : kDoneSaved;

    if (seams.restoreWindow)
        seams.restoreWindow();

    result.logText = state.ErrorLogText;
    if (state.HadErrors && state.bSaveErr != 0) {
        result.logWanted = true;
        result.logError = writeErrorLog(outputDir, state.ErrorLogText);
        if (result.logError.isEmpty() && seams.dialogs &&
            seams.dialogs->question(seams.parent, viewErrorLogQuestion(outputDir)) && seams.launcher)
            RunWindowsProgram(*seams.launcher, kTextEditor, errorLogPath(outputDir));
        result.message += kDoneWithErrors;
    }

    state.ErrorLogText.clear();
    state.HadErrors = false;
    state.UploadedUrls.clear();
    state.UploadedCount = 0;
    return result;
}

} // namespace mevo
