/*
 * Tests BatchRun, which writes a list of source pictures into an output folder on one or more
 * worker threads, and CompleteRun, which ends a run. The fixture saves small pictures under src/
 * in a temporary folder and fixes the options: prefix R8P_, quality 90, width 64. It builds runs
 * whose options callback returns the fixture's options for each picture index, and runToEnd starts
 * a run and waits for its single finished signal. The tests cover output names and sizes, error
 * log lines, stopping and destroying a run midway, identical bytes from one and two workers,
 * settings changed during a run, name clashes, the folder lock, ordered uploads, and the messages,
 * dialogs and opened files of the completion step.
 */
#include "batch/batch_run.h"
#include "batch/output_files.h"
#include "batch/run_completion.h"
#include "batch/run_rules.h"
#include "qstring_print.h"
#include "support/pictures.h"
#include "support/recording_seams.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QSignalSpy>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace mevo;

// Returns an empty array when the file cannot be opened, so a missing output never matches real
// content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Decodes the saved file and reads one pixel. The tests use it to tell which source ended up under
// a given output name.
QColor colorAt(const QString& path, int x, int y) {
    return QImage(path).pixelColor(x, y);
}

class BatchRunTest : public ::testing::Test {
protected:
    mevotest::TempDir dir;
    PictureOptions options;
    QString out;

    void SetUp() override {
        out = dir.mkdir(QStringLiteral("out"));
        // Width 64 with height 0: the tests expect a 96x72 source to come out as 64x48, keeping
        // the 4:3 ratio.
        options.OutputDir = out;
        options.NamePrefix = QStringLiteral("R8P_");
        options.quality = 90;
        options.render.size = mevo::TargetSize{64, 0};
    }

    QString picture(const QString& name, const QImage& image) {
        const QString path = dir.file(QStringLiteral("src/") + name);
        dir.mkdir(QStringLiteral("src"));
        // A failed save is a test failure, but the path is still returned so the test can go on.
        EXPECT_TRUE(mevotest::savePicture(image, path, 95)) << name.toStdString();
        return path;
    }

    // Has a picture extension but text content. The run reports such a file with error code 3.
    QString broken(const QString& name) { return dir.write(QStringLiteral("src/") + name, "not a picture"); }

    // n small pictures of distinct colours.
    QStringList pictures(int n, const QString& suffix = QStringLiteral(".png")) {
        QStringList paths;
        // Names are zero-padded to two digits (p00, p01, …) so they sort in list order. Hues step
        // by 37 degrees modulo 360; for example, i=3 gives hue 111.
        for (int i = 0; i < n; ++i)
            paths << picture(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')) + suffix,
                             mevotest::solidImage(96, 72, QColor::fromHsv((i * 37) % 360, 200, 200)));
        return paths;
    }

    // Each call of the options callback returns a copy of the fixture's options as they are at
    // that moment.
    std::unique_ptr<BatchRun> makeRun(const QStringList& entries, OutputFormat format = OutputFormat::Jpg,
                                      int jobs = 2, UploadHook upload = {}) {
        return std::make_unique<BatchRun>(
            entries, format, [this](int) { return options; }, std::move(upload), jobs);
    }

    static void runToEnd(BatchRun& run) {
        QSignalSpy finished(&run, &BatchRun::finished);
        run.start();
        // If start already emitted finished, no further signal will come, so waiting is skipped
        // rather than timing out.
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(120000));
        }
        // Exactly one finished signal per run, and the run no longer reports itself as running.
        EXPECT_EQ(finished.size(), 1);
        EXPECT_FALSE(run.isRunning());
    }

    QString outFile(const QString& name) const { return out + QLatin1Char('/') + name; }
};

TEST_F(BatchRunTest, WritesEveryPictureUnderItsNameWithProgress) {
    auto run = makeRun(pictures(3));
    QStringList captions;
    // progress carries the finished count and the total; progressCaption turns (1,3) into
    // "进度:1/3". One emission per picture, in order.
    QObject::connect(run.get(), &BatchRun::progress,
                     [&](int done, int count) { captions << progressCaption(done, count); });
    runToEnd(*run);

    EXPECT_EQ(captions, (QStringList{QStringLiteral("进度:1/3"), QStringLiteral("进度:2/3"),
                                     QStringLiteral("进度:3/3")}));
    for (const char* name : {"R8P_0000.jpg", "R8P_0001.jpg", "R8P_0002.jpg"}) {
        const QImage written(outFile(QLatin1String(name)));
        EXPECT_EQ(written.size(), QSize(64, 48)) << name;
    }
    EXPECT_EQ(run->writtenCount(), 3);
    EXPECT_FALSE(run->log().hadErrors());
    EXPECT_EQ(run->log().reports.size(), 3);
}

TEST_F(BatchRunTest, SourceNamesOfOneRunNeverReplaceEachOther) {
    // With renaming off, outputs keep their source base names. Both a.jpg and a.png become a.jpg,
    // so the second in list order gets a_2.jpg and is marked renamed.
    options.renameOn = false;
    const QStringList entries = {picture(QStringLiteral("a.jpg"), mevotest::solidImage(80, 80, Qt::red)),
                                 picture(QStringLiteral("a.png"), mevotest::solidImage(80, 80, Qt::blue))};
    auto run = makeRun(entries);
    runToEnd(*run);
    EXPECT_GT(colorAt(outFile(QStringLiteral("a.jpg")), 30, 30).red(), 200);
    EXPECT_GT(colorAt(outFile(QStringLiteral("a_2.jpg")), 30, 30).blue(), 200);
    EXPECT_EQ(QDir(out).entryList(QDir::Files),
              (QStringList{QStringLiteral("a.jpg"), QStringLiteral("a_2.jpg")}));
    ASSERT_EQ(run->log().reports.size(), 2);
    EXPECT_FALSE(run->log().reports[0].renamed);
    EXPECT_TRUE(run->log().reports[1].renamed);
}

TEST_F(BatchRunTest, UnreadablePictureIsNotSavedButRecordedAndTheRunGoesOn) {
    QStringList entries = pictures(2);
    const QString bad = broken(QStringLiteral("bad.jpg"));
    // The broken file sits at index 1, so the name R8P_0001 is left unused rather than given to
    // the next picture.
    entries.insert(1, bad);
    for (OutputFormat format : {OutputFormat::Jpg, OutputFormat::Bmp}) {
        // The folder is emptied between formats so files from the JPEG pass do not count in the
        // BMP pass.
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        auto run = makeRun(entries, format);
        QStringList statusTexts;
        QObject::connect(run.get(), &BatchRun::statusText, [&](const QString& t) { statusTexts << t; });
        runToEnd(*run);
        const QString ext = outputExtension(format);
        EXPECT_TRUE(QFile::exists(outFile(QStringLiteral("R8P_0000") + ext)));
        EXPECT_FALSE(QFile::exists(outFile(QStringLiteral("R8P_0001") + ext)))
            << "no blank picture with marks";
        EXPECT_TRUE(QFile::exists(outFile(QStringLiteral("R8P_0002") + ext)));
        EXPECT_TRUE(run->log().hadErrors());
        EXPECT_EQ(
            run->log().errorLines,
            QStringList{bad + QStringLiteral("在处理图片时发生错误:(错误代码:3)不是可识别的图片格式。\r\n")});
        ASSERT_EQ(run->log().reports.size(), 3);
        EXPECT_FALSE(run->log().reports[1].written);
        EXPECT_TRUE(run->log().reports[2].written);
        // With one bad picture among three, statusText fires once.
        EXPECT_EQ(statusTexts.size(), 1);
        EXPECT_EQ(run->done(), 3);
        EXPECT_EQ(run->writtenCount(), 2);
    }
}

TEST_F(BatchRunTest, MissingOutputFolderRecordsEverySaveAlikeForJpegAndBmp) {
    const QStringList entries = pictures(3);
    // The folder is never created, so every picture decodes but every save fails.
    options.OutputDir = dir.file(QStringLiteral("not-there"));
    QStringList linesByFormat[2];
    for (OutputFormat format : {OutputFormat::Jpg, OutputFormat::Bmp}) {
        auto run = makeRun(entries, format);
        runToEnd(*run);
        EXPECT_EQ(run->done(), 3) << "the run visits every picture";
        EXPECT_EQ(run->writtenCount(), 0);
        // The lines are joined and split again on CRLF so the count is of lines rather than list
        // entries.
        QStringList lines =
            run->log().errorLines.join(QString()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Index, source, rename flag, prefix and format give the name the run tried to save,
            // e.g. R8P_0000.jpg for index 0 as JPEG.
            const QString name = OutputName(i, entries[i], true, options.NamePrefix, format);
            EXPECT_TRUE(lines[i].startsWith(entries[i] + QStringLiteral("在保存时发生错误:") +
                                            options.OutputDir + QLatin1Char('/') + name))
                << lines[i].toStdString();
            EXPECT_TRUE(lines[i].endsWith(QLatin1Char('.')));
        }
        // A bool used as an index: slot 0 holds the JPEG lines and slot 1 the BMP lines. Swapping
        // .bmp for .jpg makes the two comparable.
        linesByFormat[format == OutputFormat::Bmp] =
            lines.replaceInStrings(QStringLiteral(".bmp"), QStringLiteral(".jpg"));
    }
    EXPECT_EQ(linesByFormat[0], linesByFormat[1]) << "a failed BMP save records the line a JPEG save does";
}

TEST_F(BatchRunTest, StopDuringPictureFiveEndsAfterItIsSaved) {
    auto run = makeRun(pictures(20));
    int lastDone = 0;
    // At done==4 the fifth picture is in progress. It still completes, so the last progress is 5
    // and exactly R8P_0000 to R8P_0004 exist.
    QObject::connect(run.get(), &BatchRun::progress, [&](int done, int) {
        lastDone = done;
        if (done == 4) // "进度:4/20" is shown: the fifth picture is in progress when the user stops
            run->requestStop();
    });
    runToEnd(*run);
    EXPECT_TRUE(run->wasStopped());
    EXPECT_EQ(lastDone, 5);
    EXPECT_EQ(run->done(), 5);
    EXPECT_TRUE(QFile::exists(outFile(QStringLiteral("R8P_0004.jpg"))));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 5) << "nothing after the fifth picture";
}

TEST_F(BatchRunTest, ClosingDuringARunKeepsWhatWasSavedWhole) {
    auto run = makeRun(pictures(30));
    QSignalSpy progress(run.get(), &BatchRun::progress);
    run->start();
    ASSERT_TRUE(progress.wait(60000));
    // The run is destroyed while workers may be busy. Hidden files are listed too, so anything
    // left half-written would be seen and fail the size check.
    run.reset(); // the window closes in the middle of the run
    const QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden);
    EXPECT_GE(left.size(), 1);
    // One file raised the progress signal; the second worker may have finished at most one more.
    EXPECT_LE(left.size(), 2) << "nothing is started once the run is gone";
    for (const QString& name : left)
        EXPECT_EQ(QImage(outFile(name)).size(), QSize(64, 48)) << name.toStdString();
}

TEST_F(BatchRunTest, OneWorkerAndTwoWorkersWriteTheSameBytes) {
    // The sources vary on purpose: an alpha PNG, a broken file, wide, tall, tiny and large
    // pictures, plus a frame, an image mark and a text mark. This way, the byte comparison covers
    // the whole rendering of each picture.
    QImage alpha(300, 200, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    {
        QPainter p(&alpha);
        p.setBrush(QColor(200, 30, 30, 180));
        p.drawEllipse(20, 20, 260, 160);
    }
    QImage frame(120, 90, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    {
        QPainter p(&frame);
        p.setPen(QPen(QColor(139, 26, 26), 6));
        p.drawRect(3, 3, 114, 84);
    }
    const QStringList entries = {
        picture(QStringLiteral("q.jpg"), mevotest::quadrantImage(1600, 1200)),
        picture(QStringLiteral("alpha.png"), alpha),
        broken(QStringLiteral("broken.png")),
        picture(QStringLiteral("wide.bmp"), mevotest::quadrantImage(900, 300)),
        picture(QStringLiteral("tall.png"), mevotest::quadrantImage(200, 700)),
        picture(QStringLiteral("small.jpg"), mevotest::solidImage(40, 30, Qt::darkCyan)),
        picture(QStringLiteral("q2.jpg"), mevotest::quadrantImage(1024, 1024)),
    };
    options.render.size = mevo::TargetSize{240, 0};
    options.render.BorderImagePath = picture(QStringLiteral("frame.png"), frame);
    options.render.MarkImagePath =
        picture(QStringLiteral("mark.png"), mevotest::solidImage(30, 12, Qt::yellow));
    options.render.imageMarkOn = true;
    options.render.imagePosition = mevo::MarkPosition::BottomRight;
    options.render.textMarkOn = true;
    options.render.textMarkStyle.Text = QStringLiteral("Mevo图片批处理");
    options.render.textMarkStyle.Size = 9;
    options.render.textPosition = mevo::MarkPosition::TopRight;
    options.render.ColorMode = 2;
    options.render.AdjustAmount = 30;

    for (OutputFormat format : {OutputFormat::Jpg, OutputFormat::Bmp}) {
        QString folders[2];
        QString logs[2];
        for (int jobs : {1, 2}) {
            // Each worker count writes to its own folder, named after the count and the extension,
            // e.g. jobs1.jpg and jobs2.jpg.
            folders[jobs - 1] = dir.mkdir(QStringLiteral("jobs%1%2").arg(jobs).arg(outputExtension(format)));
            options.OutputDir = folders[jobs - 1];
            auto run = makeRun(entries, format, jobs);
            runToEnd(*run);
            logs[jobs - 1] = run->log().errorLines.join(QString());
        }
        const QStringList names = QDir(folders[0]).entryList(QDir::Files);
        // Six outputs from seven entries: the broken file writes nothing.
        EXPECT_EQ(names.size(), entries.size() - 1);
        EXPECT_EQ(QDir(folders[1]).entryList(QDir::Files), names);
        for (const QString& name : names)
            EXPECT_EQ(readAll(folders[0] + QLatin1Char('/') + name),
                      readAll(folders[1] + QLatin1Char('/') + name))
                << name.toStdString();
        // The error logs must match as well, so the order of the lines cannot depend on the number
        // of workers.
        EXPECT_EQ(logs[0], logs[1]);
    }
}

// The settings in force when a picture's turn comes are the ones it is saved with, as in a
// run that does one picture at a time; the pictures rendered ahead with older ones are made
// again. Changed at "进度:1/24": every later picture has the new prefix and width.
TEST_F(BatchRunTest, ASettingChangedDuringTheRunReachesEveryLaterPicture) {
    const QStringList entries = pictures(24);
    QString folders[2];
    // Two workers run first, then one. Each run has its own copy of the options, captured by
    // reference so the change made at done==1 reaches every later callback.
    for (int jobs : {2, 1}) {
        PictureOptions current = options;
        // folders[1] holds the two-worker output and folders[0] the single-worker output.
        current.OutputDir = folders[jobs - 1] = dir.mkdir(QStringLiteral("late%1").arg(jobs));
        BatchRun run(
            entries, OutputFormat::Jpg, [&](int) { return current; }, {}, jobs);
        QObject::connect(&run, &BatchRun::progress, [&](int done, int) {
            // After the first picture, the prefix becomes NEW_ and the width 40. With two workers,
            // a picture already rendered ahead with the old settings must be made again.
            if (done == 1) {
                current.NamePrefix = QStringLiteral("NEW_");
                current.render.size = TargetSize{40, 0};
            }
        });
        runToEnd(run);
        EXPECT_EQ(run.writtenCount(), 24);
    }
    // R8P_0000 followed by NEW_0001 to NEW_0023. Sorting puts NEW_ before R8P_, matching the
    // entryList sort by name.
    QStringList expected{QStringLiteral("R8P_0000.jpg")};
    for (int i = 1; i < 24; ++i)
        expected << QStringLiteral("NEW_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    expected.sort();
    EXPECT_EQ(QDir(folders[1]).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_EQ(QDir(folders[0]).entryList(QDir::Files, QDir::Name), expected);
    for (const QString& name : expected)
        EXPECT_EQ(readAll(folders[0] + QLatin1Char('/') + name),
                  readAll(folders[1] + QLatin1Char('/') + name))
            << name.toStdString();
    // The last picture is 40 wide, which shows the new width was used.
    EXPECT_EQ(QImage(folders[0] + QStringLiteral("/NEW_0023.jpg")).width(), 40);
}

// Outputs never land on the run's own sources, and pictures of one run that would share a
// name get their own; a file that was in the folder before the run is replaced.
TEST_F(BatchRunTest, OutputsNeitherReplaceSourcesNorEachOther) {
    // With renaming off, the three item.* sources in separate subfolders all map to item.jpg, so
    // they become item, item_2 and item_3 in list order.
    options.renameOn = false;
    const QString src = dir.mkdir(QStringLiteral("src"));
    for (const char* sub : {"src/a", "src/b", "src/c"})
        dir.mkdir(QLatin1String(sub));
    const QStringList entries = {
        picture(QStringLiteral("a/item.png"), mevotest::solidImage(80, 60, Qt::red)),
        picture(QStringLiteral("b/item.jpg"), mevotest::solidImage(80, 60, Qt::green)),
        picture(QStringLiteral("c/item.bmp"), mevotest::solidImage(80, 60, Qt::blue)),
        picture(QStringLiteral("shoe.jpg"), mevotest::solidImage(80, 60, Qt::yellow)),
        picture(QStringLiteral("bag.png"), mevotest::solidImage(80, 60, Qt::cyan)),
    };
    const QByteArray shoe = readAll(entries[3]);
    // bag.jpg exists before the run; bag.png's output has the same name and replaces it.
    const QString older = dir.write(QStringLiteral("src/bag.jpg"), "an older output");
    // shoe.jpg's output would be its own source file. The run logs a save error instead, so 4 of 5
    // pictures are written.
    options.OutputDir = src; // where shoe.jpg and bag.png are
    auto run = makeRun(entries);
    runToEnd(*run);

    EXPECT_EQ(readAll(entries[3]), shoe) << "the source stays as it was";
    EXPECT_NE(readAll(older), QByteArray("an older output")) << "an older file is replaced";
    EXPECT_TRUE(QFile::exists(src + QStringLiteral("/item.jpg")));
    EXPECT_TRUE(QFile::exists(src + QStringLiteral("/item_2.jpg")));
    EXPECT_TRUE(QFile::exists(src + QStringLiteral("/item_3.jpg")));
    EXPECT_GT(colorAt(src + QStringLiteral("/item.jpg"), 40, 30).red(), 200);
    EXPECT_GT(colorAt(src + QStringLiteral("/item_2.jpg"), 40, 30).green(), 200);
    EXPECT_GT(colorAt(src + QStringLiteral("/item_3.jpg"), 40, 30).blue(), 200);
    const RunLog& log = run->log();
    // Two pictures were renamed: item_2 and item_3.
    EXPECT_EQ(log.renamed, 2);
    EXPECT_EQ(log.errorLines.size(), 1);
    EXPECT_TRUE(log.errorLines.value(0).startsWith(entries[3] + QStringLiteral("在保存时发生错误:")));
    EXPECT_TRUE(log.errorLines.value(0).contains(QStringLiteral("原图没有被覆盖")));
    EXPECT_EQ(run->writtenCount(), 4);

    CompletionOptions completion;
    completion.outputDir = src;
    completion.openOutputFolder = false;
    completion.saveErrorLog = false;
    completion.renamed = log.renamed;
    // With the folder and log options off and no seams, the message is the plain saved text plus
    // the note for two renames.
    EXPECT_EQ(CompleteRun(completion, {}).message, kDoneSaved + renamedNote(2));
}

// While a run writes into a folder, a second run into it is refused before it writes anything.
TEST_F(BatchRunTest, ASecondRunIntoTheSameFolderIsRefused) {
    auto first = makeRun(pictures(6), OutputFormat::Jpg, 1);
    QSignalSpy finished(first.get(), &BatchRun::finished);
    // With one worker, the lock file exists in the output folder as soon as start returns true.
    ASSERT_TRUE(first->start());
    EXPECT_TRUE(QFile::exists(outFile(BatchRun::kLockFileName)));
    // The .bmp sources get names of their own under src/ but target the same output folder, so the
    // run is refused at start.
    auto second = makeRun(pictures(2, QStringLiteral(".bmp")), OutputFormat::Jpg, 1);
    EXPECT_FALSE(second->start());
    EXPECT_TRUE(second->startError().startsWith(QStringLiteral("输出目录正被另一个处理任务使用")));
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(first->writtenCount(), 6);
    // After the first run finishes, its lock is removed and the folder can take a new run.
    EXPECT_FALSE(QFile::exists(outFile(BatchRun::kLockFileName))) << "the lock goes with the run";
    EXPECT_TRUE(makeRun(pictures(1))->start()) << "and the folder is free again";
}

TEST_F(BatchRunTest, UploadsRunInListOrderOffTheOwnThreadAndKeepTheirPicture) {
    QStringList entries = pictures(4);
    entries[2] = broken(QStringLiteral("bad.png"));
    options.uploadOn = true;
    options.target.FtpName = QStringLiteral("ftp://example.test");
    const QString uploadFailed = QStringLiteral("在传输文件时发生错误:(错误代码:2)。\r\n");

    QMutex mutex;
    QList<UploadRequest> requests;
    bool onOwnThread = false;
    QThread* const owner = QThread::currentThread();
    // Called from worker threads, so each call is guarded by the mutex. It records the request,
    // notes any call made on the test's own thread and checks that the file was saved first.
    // R8P_0001 fails with an error line and no address; every other name gets an address.
    auto hook = [&](const UploadRequest& r) {
        QMutexLocker lock(&mutex);
        requests << r;
        onOwnThread = onOwnThread || QThread::currentThread() == owner;
        EXPECT_TRUE(QFile::exists(r.localPath)) << "uploaded after it was saved";
        if (r.remoteName == QLatin1String("R8P_0001.jpg"))
            return UploadOutcome{QString(), {uploadFailed}, {}};
        return UploadOutcome{QStringLiteral("http://web.test/") + r.remoteName, {}, {}};
    };
    auto run = makeRun(entries, OutputFormat::Jpg, 2, hook);
    runToEnd(*run);

    // bad.png at index 2 was not saved, so only indexes 0, 1 and 3 are requested, in list order.
    ASSERT_EQ(requests.size(), 3) << "nothing uploaded for the picture that was not saved";
    EXPECT_EQ(requests[0].remoteName, QStringLiteral("R8P_0000.jpg"));
    EXPECT_EQ(requests[1].remoteName, QStringLiteral("R8P_0001.jpg"));
    EXPECT_EQ(requests[2].remoteName, QStringLiteral("R8P_0003.jpg"));
    EXPECT_EQ(requests[2].localPath, outFile(QStringLiteral("R8P_0003.jpg")));
    EXPECT_EQ(requests[2].target.FtpName, QStringLiteral("ftp://example.test"));
    EXPECT_FALSE(onOwnThread);

    EXPECT_EQ(run->log().uploadedUrls, (QStringList{QStringLiteral("http://web.test/R8P_0000.jpg"),
                                                    QStringLiteral("http://web.test/R8P_0003.jpg")}));
    // Each address keeps its source index. Index 1's upload failed and index 2 was never saved,
    // giving 0 and 3.
    EXPECT_EQ(run->log().uploadSources, (QList<int>{0, 3}));
    // Lines follow list order: the upload failure of picture 1 comes before the decode error of
    // picture 2.
    EXPECT_EQ(run->log().errorLines,
              (QStringList{uploadFailed,
                           entries[2] + QStringLiteral(
                                            "在处理图片时发生错误:(错误代码:3)不是可识别的图片格式。\r\n")}));
    EXPECT_EQ(run->log().reports[3].uploadedUrl, QStringLiteral("http://web.test/R8P_0003.jpg"));

    const QStringList captions = {QStringLiteral("鞋"), QStringLiteral("包"), QStringLiteral("帽"),
                                  QStringLiteral("表")};
    // Captions are looked up by source index. The second page entry came from index 3, so its
    // caption is the fourth one.
    const QList<UploadedPicture> page = run->uploadedPictures([&](int i) { return captions[i]; });
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[1].url, QStringLiteral("http://web.test/R8P_0003.jpg"));
    EXPECT_EQ(page[1].caption, QStringLiteral("表")) << "the caption of the picture the address came from";
}

TEST_F(BatchRunTest, StartsOnlyOnce) {
    auto run = makeRun(pictures(2), OutputFormat::Jpg, 1);
    QSignalSpy finished(run.get(), &BatchRun::finished);
    QSignalSpy done(run.get(), &BatchRun::pictureDone);
    EXPECT_TRUE(run->start());
    // A second start is refused while running, and the third one below is refused after finishing.
    EXPECT_FALSE(run->start());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(run->start());
    // Delivers any queued signals, so a late extra pictureDone or finished would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.size(), 2);
    EXPECT_EQ(finished.size(), 1);
}

// The end of a run: the page, the log and what is opened, from what the run produced.
class CompletionTest : public BatchRunTest {
protected:
    mevotest::RecordingLauncher launcher;
    mevotest::RecordingDialogs dialogs;
    // Counts calls of the restore callback passed in the seams, once per completed run.
    int restored = 0;
    CompletionOptions completion;

    void SetUp() override {
        BatchRunTest::SetUp();
        completion.outputDir = out;
    }

    CompletionSeams seams() {
        // The recording launcher and dialogs, no third seam, and a callback that counts restores.
        return {&launcher, &dialogs, nullptr, [this] { ++restored; }};
    }

    // As mevobatch-cli ends a run: the log holds the header and the run's lines.
    CompletionResult runAndComplete(const QStringList& entries, bool upload = false, UploadHook hook = {}) {
        options.uploadOn = upload;
        auto run = makeRun(entries, OutputFormat::Jpg, 2, std::move(hook));
        runToEnd(*run);
        completion.uploadOn = upload;
        completion.hadErrors = run->log().hadErrors();
        // The log text is the header followed by the run's lines, as written to ErrorLog.txt.
        completion.errorLogText = kErrorLogHeader + run->log().errorLines.join(QString());
        // Each caption is the source index as text, e.g. "1" for the second picture; the page test
        // looks for it.
        completion.uploads = run->uploadedPictures([](int i) { return QString::number(i); });
        return CompleteRun(completion, seams());
    }
};

TEST_F(CompletionTest, ErrorsAreWrittenToTheLogAndOffered) {
    const QString bad = broken(QStringLiteral("bad.gif"));
    const QString line = bad + QStringLiteral("在处理图片时发生错误:(错误代码:3)不是可识别的图片格式。\r\n");
    const QString log = outFile(QStringLiteral("ErrorLog.txt"));

    // No answer is queued, so the question is answered No: only the output folder is opened. The
    // written log gains a trailing CRLF.
    const CompletionResult first = runAndComplete({bad});
    EXPECT_EQ(readAll(log), (kErrorLogHeader + line + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(
        first.message,
        QStringLiteral("【提示】处理完毕！图片已保存到输出目录。请注意,在图片处理或上传过程中发生错误。"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("question"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("在处理过程中发生错误,这些错误已经保存到") + log +
                                         QStringLiteral("。\r\n现在查看错误记录吗？"));
    EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl::fromLocalFile(out)}) << "No: the log is not opened";

    // Yes is queued for the second run, so the log is opened last. Two runs give two restores.
    dialogs.questionAnswers.enqueue(true);
    runAndComplete({bad});
    EXPECT_EQ(launcher.opened.constLast(), QUrl::fromLocalFile(log)) << "Yes: the log opens in the editor";
    EXPECT_EQ(restored, 2);
}

TEST_F(CompletionTest, WithoutSaveErrNoLogNoQuestionNoWarning) {
    // With both options off, an error still gives the plain saved message: no log, no question and
    // nothing opened.
    completion.saveErrorLog = false;
    completion.openOutputFolder = false;
    const CompletionResult r = runAndComplete({broken(QStringLiteral("bad.png"))});
    EXPECT_EQ(r.message, kDoneSaved);
    EXPECT_FALSE(QFile::exists(outFile(QStringLiteral("ErrorLog.txt"))));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST_F(CompletionTest, UploadRunWritesAndOpensThePage) {
    auto hook = [](const UploadRequest& r) {
        return UploadOutcome{QStringLiteral("http://web.test/") + r.remoteName, {}, {}};
    };
    const CompletionResult r = runAndComplete(pictures(2), true, hook);
    // Both pictures upload; the page holds an img tag per address and a caption line, and is
    // opened after the output folder.
    EXPECT_EQ(r.message, QStringLiteral("【提示】处理完毕！图片已保存到输出目录并上传到网络。"));
    const QString page = outFile(QStringLiteral("PicURL.htm"));
    const QString text = QString::fromUtf8(readAll(page));
    EXPECT_TRUE(text.contains(QStringLiteral("<br><img src=http://web.test/R8P_0001.jpg></img><br>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<font color=black>1</font><br><br>\r\n")));
    EXPECT_EQ(launcher.opened, (QList<QUrl>{QUrl::fromLocalFile(out), QUrl::fromLocalFile(page)}));
}

TEST_F(CompletionTest, AnUnwrittenPageOrLogIsNeitherOpenedNorOffered) {
    // An earlier run's files stay in a folder that can no longer be written to.
    const QString gone = dir.file(QStringLiteral("gone"));
    // The folder does not exist, so neither the page nor the log can be written. Nothing is opened
    // or offered, and the message ends with the error notice.
    completion.outputDir = gone;
    options.OutputDir = gone;
    completion.openOutputFolder = false;
    auto hook = [](const UploadRequest& r) { return UploadOutcome{r.remoteName, {}, {}}; };
    const CompletionResult r = runAndComplete(pictures(1), true, hook);
    EXPECT_FALSE(r.pageWritten);
    EXPECT_FALSE(r.logError.isEmpty());
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(r.message.endsWith(kDoneWithErrors));
}

} // namespace
