#pragma once

#include "batch/batch_run.h"
#include "batch/picurl_page.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace mevo {

class Dialogs;
class Launcher;

// What the end of a run may use; a missing launcher opens nothing, missing dialogs ask
// nothing (mevobatch-cli passes neither).
struct CompletionSeams {
    Launcher* launcher = nullptr;
    Dialogs* dialogs = nullptr;
    QWidget* parent = nullptr;
    // Brings a minimised main window back to its normal state.
    std::function<void()> restoreWindow;
};

struct CompletionResult {
    QString message; // for ShowStatus
    bool pageWritten = false;
    bool logWanted = false; // errors were recorded and bSaveErr is on
    QString logError;       // why ErrorLog.txt could not be written; empty when it was (or was not wanted)
    bool reportWritten = false; // 核对报告.htm
    QString reportError;        // why it could not be written
};

// What the end of a run needs to know, taken when the run has ended.
struct CompletionOptions {
    QString outputDir;
    bool uploadOn = false;         // chkFtp as it is now
    bool openOutputFolder = true;  // bAutoODir
    bool openPage = true;          // bAutoURL
    bool pageShowsUrls = true;     // bShowURL
    bool pageShowsPictures = true; // bShowURLPic
    bool saveErrorLog = true;      // bSaveErr
    // Whether errors were recorded, and the text ErrorLog.txt is to hold.
    bool hadErrors = false;
    QString errorLogText;
    QList<UploadedPicture> uploads;
    // Pictures saved under a changed name because an earlier picture of the run had theirs.
    int renamed = 0;
    // The run's outputs with the rules they were checked against: with any, 核对报告.htm is
    // written into the output folder and outputs that break a rule are counted in the message
    // (and the window offers to open the report).
    const RunLog* runLog = nullptr;
};

// The end of a run, after the last picture or a stop: PicURL.htm for an upload run, the
// output folder and the page opened as the options say, the window restored, ErrorLog.txt
// written and offered for viewing. The page is opened only when it was written, and the
// question about the log is asked only when the log was written: neither may show what an
// earlier run left behind. The caller clears its own bookkeeping of the run.
CompletionResult CompleteRun(const CompletionOptions& options, const CompletionSeams& seams);

// The header line of the first run's ErrorLog.txt after the program started.
inline const QString kErrorLogHeader = QStringLiteral("在本次操作过程中产生下列错误,敬请检查相关图片:\r\n");

inline const QString kDoneSaved = QStringLiteral("【提示】处理完毕！图片已保存到输出目录。");
inline const QString kDoneUploaded = QStringLiteral("【提示】处理完毕！图片已保存到输出目录并上传到网络。");
inline const QString kDoneWithErrors = QStringLiteral("请注意,在图片处理或上传过程中发生错误。");

// "在N张图片中发现不符合方案要求的地方。现在查看核对报告吗？"
QString viewRuleReportQuestion(int breaks);

// "其中N张图片与前面的图片同名,已改名保存(文件名后加_2、_3…)。"
QString renamedNote(int renamed);

// "在处理过程中发生错误,这些错误已经保存到" + the log's path + "。" CR LF "现在查看错误记录吗？"
QString viewErrorLogQuestion(const QString& outputDir);

} // namespace mevo
