// mevobatch-cli: the batch run of mevobatch without a window, for scripts and automation.

#include "batch/batch_run.h"
#include "batch/output_files.h"
#include "batch/profile.h"
#include "batch/run_completion.h"
#include "batch/run_report.h"
#include "batch/run_rules.h"
#include "cli/cli_options.h"
#include "cli/intake.h"
#include "core/hosted_space.h"
#include "core/memory_arenas.h"
#include "core/printable.h"
#include "core/program_folder.h"
#include "core/seams.h"
#include "core/secret_store.h"
#include "core/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <pthread.h>
#include <unistd.h>

namespace {

using namespace mevo;

// Exit statuses: 0 when every output was written cleanly, 1 when a picture, a report or a
// save-only run failed or the run ended incomplete, and 2 for usage errors, which usageError
// returns.
constexpr int kExitOk = 0;
constexpr int kExitPictureFailed = 1;
constexpr int kExitUsage = 2;
// picture() fills done * 30 / count of these characters, so 3 of 40 pictures gives 90 / 40 = 2 '#'
// followed by 28 '.'.
constexpr int kBarWidth = 30;

const char* const kPasswordVariable = "MEVOBATCH_FTP_PASSWORD";

const QString kNothingWritten = QStringLiteral("【错误提示】处理结束,但没有保存任何图片。");

// "【提示】处理已停止:已处理3/40张图片,保存了3张。"
QString stoppedMessage(int done, int count, int written) {
    return QStringLiteral("【提示】处理已停止:已处理%1/%2张图片,保存了%3张。")
        .arg(done)
        .arg(count)
        .arg(written);
}

// Flushing at once makes a bar drawn without a newline show immediately.
void print(std::FILE* to, const QString& text) {
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

// Returns status 2, so callers can end main with return usageError(...).
int usageError(const QString& message) {
    print(stderr, QStringLiteral("mevobatch-cli: %1\nTry 'mevobatch-cli --help'.\n").arg(message));
    return kExitUsage;
}

// Strips every trailing CR and LF, so a report line that already carries its own line end is
// printed with exactly one newline.
QString withoutLineEnd(QString line) {
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// Progress on stderr: a bar redrawn in place on a terminal, one plain line per picture
// otherwise. Error lines go to stderr as they arise.
class ProgressPrinter {
public:
    explicit ProgressPrinter(bool quiet) : quiet_(quiet), terminal_(isatty(fileno(stderr)) == 1) {}

    // Error lines and upload failures are printed even with --quiet; only the progress display is
    // suppressed. The bar is cleared first so those lines do not run into it.
    void picture(const PictureReport& report, int done, int count) {
        clearBar();
        for (const QString& line : report.errorLines)
            print(stderr, withoutLineEnd(line) + QLatin1Char('\n'));
        if (!report.uploadFailure.isEmpty())
            print(stderr, QStringLiteral("  upload of %1 failed: %2\n")
                              .arg(printableName(report.outputPath), report.uploadFailure));
        if (quiet_)
            return;
        if (terminal_) {
            // With zero pictures the bar is drawn full instead of dividing by zero.
            const int filled = count > 0 ? done * kBarWidth / count : kBarWidth;
            const QString bar =
                QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('.'));
            // The leading carriage return and the missing newline let the next call overwrite this
            // line; barShown_ records that it needs clearing.
            print(stderr, QStringLiteral("\r[%1] %2 %3")
                              .arg(bar, progressCaption(done, count),
                                   printableName(QFileInfo(report.source).fileName())));
            barShown_ = true;
        } else {
            print(stderr, QStringLiteral("%1 %2 -> %3\n")
                              .arg(progressCaption(done, count), printableName(report.source),
                                   report.written ? printableName(report.outputPath)
                                                  : QStringLiteral("(not written)")));
        }
    }

    void note(const QString& text) {
        clearBar();
        print(stderr, text + QLatin1Char('\n'));
    }

    // Returns to the line start and erases to its end with an ANSI sequence, only while a bar is
    // on screen, so plain output is never touched.
    void clearBar() {
        if (barShown_)
            print(stderr, QStringLiteral("\r\033[K"));
        barShown_ = false;
    }

private:
    bool quiet_;
    bool terminal_;
    bool barShown_ = false;
};

// Ctrl+C asks the run to stop after the picture in progress; a second one ends the program.
int interruptPipe[2] = {-1, -1};

// Only writes one byte, since write is async-signal-safe; the QSocketNotifier in main reads it on
// the event loop and stops the run there.
void onInterrupt(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(interruptPipe[1], &byte, 1);
}

void catchInterrupt() {
    // Without the pipe no handler is installed, and Ctrl+C keeps its default action of ending the
    // program.
    if (::pipe(interruptPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // SA_RESETHAND restores the default action after the first delivery, which is what lets a
    // second Ctrl+C end the program at once.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    // A parent may have blocked the signal (the mask is inherited); Ctrl+C must still arrive.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
}

// libcurl (and the TLS library under it) is set up on the main thread before the saving
// thread uploads, as libcurl asks, so that its process-wide state belongs to this thread
// and is released at exit.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

struct ResolvedTarget {
    UploadTarget target;
    QString error;
};

// The upload target: the flags first, then the own server kept in the settings, else the
// hosted space as the window uses it at start.
ResolvedTarget resolveUploadTarget(const CliOptions& o, const SettingsStore& settings) {
    // On the hosted branch a flag error is recorded but the target is still returned; main reports
    // it only after the profile checks pass.
    ResolvedTarget r;
    UploadTarget& t = r.target;
    const QString storedName = settings.text(Setting::FtpName);
    // --ftp-user alone does not leave the hosted space; only --ftp-url or a stored FTP name does.
    const bool ownServer = o.ftpUrl.has_value() || !storedName.isEmpty();
    if (!ownServer) {
        const HostedSpace h = loadHostedSpace(settings);
        t.FtpName = QStringLiteral("ftp://") + h.HostedFtpHost;
        t.HttpBase = QStringLiteral("http://") + h.HostedWebHost;
        t.WebRootDir = QStringLiteral("wwwroot/");
        t.FtpUser = o.ftpUser.value_or(h.HostedFtpUser);
        t.FtpPSW = h.HostedFtpPassword;
        t.UploadFolder = QStringLiteral("RegUser/") + h.HostedAccount;
        if (o.ftpDir || o.httpBase)
            r.error =
                QStringLiteral("--ftp-dir and --http-base need an own server (--ftp-url or the settings)");
        if (qEnvironmentVariableIsSet(kPasswordVariable))
            t.FtpPSW = qEnvironmentVariable(kPasswordVariable);
        return r;
    }

    QString name = o.ftpUrl.value_or(storedName);
    // One trailing "/" goes, as the network settings window drops it; a bare "ftp://" stays
    // what it is, so the check before the run refuses it.
    if (name.endsWith(QLatin1Char('/')) && name != QLatin1String("ftp://"))
        name.chop(1);
    t.FtpName = name;
    t.FtpUser = o.ftpUser.value_or(settings.text(Setting::FtpUser));
    QString folder = o.ftpDir.value_or(settings.text(Setting::FtpDir));
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // "wwwroot/pics/" loses its trailing slash and gives slash = 7, so WebRootDir is "wwwroot/"
    // and UploadFolder is "pics". With no slash, slash is -1, the web root is empty and the whole
    // text is the upload folder.
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    t.WebRootDir = folder.left(slash + 1);
    t.UploadFolder = folder.mid(slash + 1);
    if (o.httpBase)
        t.HttpBase = *o.httpBase;
    else if (name.size() >= 6)
        t.HttpBase = QStringLiteral("http://") + name.mid(6);

    // The keyring is consulted only when the variable is unset, and a missing entry yields an
    // empty password, which is refused below.
    if (qEnvironmentVariableIsSet(kPasswordVariable)) {
        t.FtpPSW = qEnvironmentVariable(kPasswordVariable);
    } else {
        SecretStore secrets;
        t.FtpPSW = secrets.lookup(settingKey(Setting::FtpPSW)).value_or(QString());
    }
    if (t.FtpUser.isEmpty())
        r.error = QStringLiteral("no FTP user: give --ftp-user or keep one in the network settings");
    else if (t.FtpPSW.isEmpty())
        r.error = QStringLiteral("no FTP password: set %1 or keep it in the keyring")
                      .arg(QLatin1String(kPasswordVariable));
    return r;
}

// Qt's notice that the offscreen platform found no XDG_RUNTIME_DIR says nothing to a user
// of a command-line program; every other message goes through.
QtMessageHandler qtMessages = nullptr;

// Forwards every other message to the handler that was installed before this one.
void filterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    qtMessages(type, context, text);
}

} // namespace

int main(int argc, char** argv) {
    useOneHeapForAllThreads();
    qtMessages = qInstallMessageHandler(filterQtMessages);
    // Before any thread exists, so that every thread inherits the unblocked signal.
    catchInterrupt();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    SettingsStore settings;
    const QString profiles = profileFolder();
    // Runs before parsing, so --profile, --save-profile and the listing all see the profile folder
    // after installExampleProfiles has acted on it.
    installExampleProfiles(profiles, exampleProfileFolder());
    const ParsedCommandLine parsed = parseCommandLine(arguments, settings, programFolder(), profiles);
    if (!parsed.error.isEmpty())
        return usageError(parsed.error);
    const CliOptions& o = parsed.options;
    if (o.action == CliOptions::Action::Help) {
        print(stdout, cliUsage());
        return kExitOk;
    }
    if (o.action == CliOptions::Action::Version) {
        print(stdout, QStringLiteral("mevobatch-cli %1\n").arg(QLatin1String(MEVO_VERSION)));
        return kExitOk;
    }
    if (o.action == CliOptions::Action::ListProfiles) {
        for (const QString& name : profileNames(profiles))
            print(stdout, printableName(name) + QLatin1Char('\n'));
        return kExitOk;
    }
    // These go to stderr even with --quiet, before any picture is read.
    for (const QString& line : o.notes)
        print(stderr, line + QLatin1Char('\n'));
    for (const QString& line : o.profileProblems)
        print(stderr, QStringLiteral("mevobatch-cli: %1\n").arg(printableName(line)));

    // Only saving: nothing else to do.
    if (o.saveProfile && o.paths.isEmpty()) {
        // constFirst is valid because a successful parse never leaves profiles empty; a failed
        // save here exits with 1, not the usage status.
        const QString failed = saveProfile(profiles, *o.saveProfile, o.profiles.constFirst(), o.force);
        if (!failed.isEmpty()) {
            print(stderr, QStringLiteral("mevobatch-cli: %1\n").arg(printableName(failed)));
            return kExitPictureFailed;
        }
        if (!o.quiet)
            print(stdout, QStringLiteral("已保存输出方案“%1”: %2\n")
                              .arg(printableName(*o.saveProfile),
                                   printableName(profileFilePath(profiles, *o.saveProfile))));
        return kExitOk;
    }
    // The first profile alone fixes the output format given to BatchRun, and it is the set stored
    // by --save-profile below.
    const Profile& profile = o.profiles.constFirst();
    const OutputFormat format = profileFormat(profile);
    const int profileCount = int(o.profiles.size());

    // Text needs fonts, and fonts need a QGuiApplication; it never needs a display.
    bool needsFonts = false;
    for (const Profile& each : o.profiles)
        needsFonts = needsFonts || (each.textMarkOn && !each.textMark.Text.isEmpty());
    // A platform the user chose is kept; otherwise offscreen lets QGuiApplication start without a
    // display.
    if (needsFonts && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created only after the help, version, list and save-only exits; it must exist before the
    // socket notifier and exec.
    std::unique_ptr<QCoreApplication> app;
    if (needsFonts)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mevobatch"));

    const Intake intake = collectPictures(o.paths, o.recursive);
    // Any missing path aborts, naming all of them, before an output folder is created or anything
    // is written.
    if (!intake.missing.isEmpty())
        return usageError(QStringLiteral("no such file or folder: %1")
                              .arg(printableName(intake.missing.join(QStringLiteral(", ")))));
    for (const FolderIntake& folder : intake.folders) {
        if (folder.added == 0)
            print(stderr, QStringLiteral("mevobatch-cli: no .jpg, .gif, .png or .bmp picture in %1\n")
                              .arg(printableName(folder.folder)));
        // Sub-folders are named among the skipped kinds only without -r, since with -r they are
        // read.
        if (folder.skipped > 0 && !o.quiet)
            print(stderr, QStringLiteral("mevobatch-cli: %1: %2 pictures listed, %3 other entries skipped "
                                         "(other extensions, %4hidden files)\n")
                              .arg(printableName(folder.folder), QString::number(folder.added),
                                   QString::number(folder.skipped),
                                   o.recursive ? QString() : QStringLiteral("sub-folders, ")));
    }

    const ResolvedTarget resolved = o.upload ? resolveUploadTarget(o, settings) : ResolvedTarget{};
    const UploadTarget& target = resolved.target;

    // Each profile is checked with the same picture count, output folder and target, and a profile
    // without a size is checked with a default TargetSize. With several profiles the message names
    // the profile.
    for (const Profile& each : o.profiles) {
        const TargetSize size = each.size.value_or(TargetSize{});
        const StartCheck check =
            checkBeforeRun(int(intake.entries.size()), QString::number(size.width),
                           QString::number(size.height), o.outputDir, o.upload, target.FtpName);
        if (check.refusal != StartRefusal::None)
            return usageError(profileCount > 1
                                  ? QStringLiteral("%1: %2").arg(printableName(each.name), check.message)
                                  : check.message);
    }
    if (!resolved.error.isEmpty())
        return usageError(resolved.error);
    // Saving comes after every check but before the run, so the profile is stored even if pictures
    // later fail; a failed save here is a usage error.
    if (o.saveProfile) {
        const QString failed = saveProfile(profiles, *o.saveProfile, profile, o.force);
        if (!failed.isEmpty())
            return usageError(failed);
    }
    SystemClock clock;
    UploadHook upload;
    std::unique_ptr<CurlGlobal> curl;
    // libcurl is initialised on the main thread before BatchRun starts any saving thread, and only
    // when uploading.
    if (o.upload) {
        curl = std::make_unique<CurlGlobal>();
        // The hook captures clock by reference; clock lives until main returns and so outlasts the
        // run.
        upload = ftpUploadHook([&clock] { return clock.now(); });
    }

    ProgressPrinter printer(o.quiet);
    // A folder that cannot be created is only reported; the run is not refused.
    if (!QDir().mkpath(o.outputDir))
        printer.note(
            QStringLiteral("mevobatch-cli: the output folder %1 cannot be created; no picture can be saved")
                .arg(printableName(o.outputDir)));

    // One profile writes into the output folder; several write each into a folder of its name.
    QList<PictureOptions> options;
    for (const Profile& each : o.profiles) {
        PictureOptions one = profilePictureOptions(each);
        // With output folder "out" and profiles "small" and "large", the outputs go to "out/small"
        // and "out/large"; a single profile writes straight into "out".
        one.OutputDir = profileCount > 1 ? o.outputDir + QLatin1Char('/') + each.name : o.outputDir;
        one.uploadOn = o.upload;
        one.target = target;
        if (profileCount > 1 && !QDir().mkpath(one.OutputDir))
            printer.note(QStringLiteral("mevobatch-cli: the folder %1 cannot be created; no picture of "
                                        "the profile can be saved")
                             .arg(printableName(one.OutputDir)));
        options << one;
    }

    // The callback ignores its first argument and returns the options of the given profile index;
    // options and upload are locals declared before run, so they outlive it.
    BatchRun run(
        intake.entries, format, [&options](int, int each) { return options.at(each); }, profileCount, upload,
        o.jobs);
    run.setRelativeFolders(intake.relativeFolders);
    bool anyError = false;
    // A picture counts as an error when it logged error lines or was not written. report.index is
    // zero-based, so the first picture shows as 1.
    QObject::connect(&run, &BatchRun::pictureDone, [&](const PictureReport& report) {
        anyError = anyError || !report.errorLines.isEmpty() || !report.written;
        printer.picture(report, report.index + 1, run.count());
    });
    QObject::connect(&run, &BatchRun::finished, app.get(), &QCoreApplication::quit);

    std::unique_ptr<QSocketNotifier> interrupt;
    if (interruptPipe[0] >= 0) {
        interrupt = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
        // Reading the byte empties the pipe, so the notifier does not fire again for the same
        // Ctrl+C.
        QObject::connect(interrupt.get(), &QSocketNotifier::activated, [&] {
            char byte;
            [[maybe_unused]] const auto got = ::read(interruptPipe[0], &byte, 1);
            printer.note(QStringLiteral(
                "mevobatch-cli: stopping after the picture in progress (Ctrl+C again ends at once)"));
            run.requestStop();
        });
    }

    if (!run.start()) {
        printer.note(QStringLiteral("mevobatch-cli: %1; nothing was written (is another run writing there?)")
                         .arg(run.startError()));
        return kExitPictureFailed;
    }
    QCoreApplication::exec();
    // Clears the bar so the summary starts on a clean line.
    printer.clearBar();

    CompletionOptions completion;
    completion.outputDir = o.outputDir;
    completion.uploadOn = o.upload;
    completion.openOutputFolder = false;
    completion.openPage = false;
    completion.pageShowsUrls = o.bShowURL != 0;
    completion.pageShowsPictures = o.bShowURLPic != 0;
    completion.saveErrorLog = o.bSaveErr != 0;
    completion.hadErrors = run.log().hadErrors();
    // Joined without a separator because each line already carries its own line end.
    completion.errorLogText = kErrorLogHeader + run.log().errorLines.join(QString());
    completion.uploads = run.uploadedPictures({});
    completion.renamed = run.log().renamed;
    completion.runLog = &run.log();
    const CompletionResult done = CompleteRun(completion, CompletionSeams{});
    if (!done.reportError.isEmpty())
        printer.note(QStringLiteral("mevobatch-cli: %1 could not be written: %2")
                         .arg(kRuleReportName, done.reportError));
    else if (done.reportWritten && !o.quiet)
        print(stdout, QStringLiteral("核对报告已写入 %1\n").arg(printableName(ruleReportPath(o.outputDir))));
    // A JSON report that cannot be written also makes the run end with status 1.
    if (!o.reportPath.isEmpty()) {
        const QString failed = writeRuleReportJson(o.reportPath, run.log());
        if (!failed.isEmpty())
            printer.note(QStringLiteral("mevobatch-cli: the report %1 could not be written: %2")
                             .arg(printableName(o.reportPath), failed));
        anyError = anyError || !failed.isEmpty();
    }
    if (done.logWanted && !done.logError.isEmpty())
        printer.note(
            QStringLiteral("mevobatch-cli: ErrorLog.txt could not be written: %1").arg(done.logError));
    // PicURL.htm is expected only when uploading, so only then is its absence reported.
    if (o.upload && !done.pageWritten)
        printer.note(QStringLiteral("mevobatch-cli: PicURL.htm could not be written in %1")
                         .arg(printableName(o.outputDir)));
    if (!o.quiet) {
        // Say what happened: the window's message only when the run went to its end and
        // wrote something.
        if (run.wasStopped())
            print(stdout, stoppedMessage(run.done(), run.count(), run.writtenCount()) + QLatin1Char('\n'));
        else if (run.writtenCount() == 0 && run.count() > 0)
            print(stdout, kNothingWritten + QLatin1Char('\n'));
        else
            print(stdout, done.message + QLatin1Char('\n'));
        // An ErrorLog.txt in the folder may be an earlier run's: the last line says whose.
        if (done.logWanted && done.logError.isEmpty())
            print(stdout,
                  QStringLiteral("错误记录已写入 %1\n").arg(printableName(errorLogPath(o.outputDir))));
        else if (done.logWanted)
            print(stdout, QStringLiteral("本次处理的错误记录未能写入。\n"));
        else if (completion.hadErrors)
            print(stdout, QStringLiteral("本次处理没有写入错误记录(已关闭)。\n"));
        else
            print(stdout, QStringLiteral("本次处理没有发生错误,没有写入错误记录。\n"));
    } else if (done.logWanted && done.logError.isEmpty()) {
        // With --quiet, only the place of a written error log is still reported, on stderr.
        printer.note(QStringLiteral("mevobatch-cli: the errors are listed in %1")
                         .arg(printableName(errorLogPath(o.outputDir))));
    }

    // Every picture once for each profile; an output that breaks its profile's rules fails the run.
    const bool complete = run.writtenCount() == run.count() * profileCount && !run.wasStopped();
    // Status 1 when any picture had an error, the JSON report failed, the run stopped or wrote
    // fewer than count × profiles outputs, or an output broke its profile's rules. For example, 10
    // pictures and 2 profiles need 20 writes.
    return anyError || !complete || run.log().ruleBreaks > 0 ? kExitPictureFailed : kExitOk;
}
