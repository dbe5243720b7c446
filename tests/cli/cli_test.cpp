/*
 * Runs the built mevobatch-cli end to end through the CliTest fixture and checks its exit codes,
 * both output streams and the files it writes. The exit code is 0 when all went well; it is 1 when
 * a picture failed, a rule was broken, the run was stopped or another run held the folder; a usage
 * error gives 2 and writes nothing. Several tests compare the program's files byte for byte with
 * those of an in-process BatchRun or of separate runs. Uploads go to a local test server and are
 * fetched back over HTTP, and the checks that look at pages in chromium are skipped when no
 * chromium is found.
 */
#include "../batch/qstring_print.h"

#include "batch/batch_run.h"
#include "batch/run_completion.h"
#include "cli_fixture.h"
#include "core/picture_files.h"
#include "support/ftp_server.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

TEST_F(CliTest, HelpAndVersion) {
    const CliResult help = cli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: mevobatch-cli [options] PATH...")));
    const CliResult version = cli({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // The version line is compared whole, its newline included.
    EXPECT_EQ(version.out, QStringLiteral("mevobatch-cli 3.4\n"));
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndWriteNothing) {
    const QString pics = dir.mkdir(QStringLiteral("pics"));
    picture(QStringLiteral("pics/a.jpg"), mevotest::solidImage(50, 40, Qt::red));
    const QString out = dir.file(QStringLiteral("out"));
    // Each case gives the arguments and a piece of text that standard error must contain.
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{QStringLiteral("--bogus"), pics}, "bogus"},
        {{QStringLiteral("-o"), out}, "no pictures given"},
        {{QStringLiteral("-o"), out, dir.file(QStringLiteral("nowhere"))}, "no such file or folder"},
        {{QStringLiteral("-o"), out, QStringLiteral("-W"), QStringLiteral("0"), QStringLiteral("-H"),
          QStringLiteral("0"), pics},
         "图片尺寸不能同时为0！"},
        {{QStringLiteral("-o"), out, QStringLiteral("-q"), QStringLiteral("101"), pics}, "--quality"},
        {{QStringLiteral("-o"), out, QStringLiteral("-q"), QStringLiteral("0"), pics}, "from 1 to 100"},
        {{QStringLiteral("-o"), out, QStringLiteral("-f"), QStringLiteral("gif"), pics}, "--format"},
        {{QStringLiteral("-o"), out, QStringLiteral("--fit"), QStringLiteral("square"), pics}, "--fit"},
        {{QStringLiteral("-o"), out, QStringLiteral("--keep-metadata=all"), pics}, "--keep-metadata"},
        {{QStringLiteral("-o"), out, QStringLiteral("--text-pos"), QStringLiteral("3"), pics}, "need --text"},
        {{QStringLiteral("-o"), out, QStringLiteral("--mark"), dir.file(QStringLiteral("none.png")), pics},
         "no such file"},
        {{QStringLiteral("-o"), out, QStringLiteral("--text"), QStringLiteral("x"),
          QStringLiteral("--text-at"), QStringLiteral("1.5,0"), pics},
         "FX,FY"},
        {{QStringLiteral("-o"), QString(), pics}, "请设置图片输出目录！"},
        {{QStringLiteral("-o"), out, QStringLiteral("--ftp-url"), QStringLiteral("ftp://h"), pics},
         "need --upload"},
        {{QStringLiteral("-o"), out, QStringLiteral("--upload"), QStringLiteral("--ftp-url"),
          QStringLiteral("ftp://"), QStringLiteral("--ftp-user"), QStringLiteral("u"), pics},
         "网络参数还没设置或设置错误！"},
        {{QStringLiteral("-o"), out, QStringLiteral("--upload"), QStringLiteral("--ftp-url"),
          QStringLiteral("ftp://h"), QStringLiteral("--ftp-user"), QStringLiteral("u"), pics},
         "MEVOBATCH_FTP_PASSWORD"},
    };
    for (const auto& c : cases) {
        // The extra variable leaves MEVOBATCH_FTP_PASSWORD itself unset, so the last case must
        // name it as missing.
        const CliResult r = cli(c.arguments, {QStringLiteral("MEVOBATCH_FTP_PASSWORD_UNUSED=1")});
        EXPECT_EQ(r.exitCode, 2) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        // out is never created, so each usage error is found before anything is written.
        EXPECT_FALSE(QFile::exists(out)) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(CliTest, FolderRunWritesWhatTheWindowsRunWrites) {
    // Quality 85 comes from the settings, and the window's run below repeats it.
    writeSettings("[Options]\niJPGQ=85\n");
    const QString pics = dir.mkdir(QStringLiteral("pics"));
    picture(QStringLiteral("pics/a.jpg"), mevotest::quadrantImage(1200, 900));
    QImage cut(500, 400, QImage::Format_ARGB32);
    cut.fill(QColor(0, 0, 255, 90));
    picture(QStringLiteral("pics/b.png"), cut);
    // The upper-case extension .BMP is listed as well.
    picture(QStringLiteral("pics/c.BMP"), mevotest::quadrantImage(640, 480));
    // scan.jpg is renamed to scanjpg, a picture without an extension, and the folder run still
    // lists it.
    QFile::rename(picture(QStringLiteral("pics/scan.jpg"), mevotest::solidImage(300, 200, Qt::green)),
                  dir.file(QStringLiteral("pics/scanjpg")));
    picture(QStringLiteral("pics/.hidden.jpg"), mevotest::solidImage(30, 30, Qt::red));
    picture(QStringLiteral("pics/d.jpeg"), mevotest::solidImage(30, 30, Qt::red));
    picture(QStringLiteral("pics/sub/e.jpg"), mevotest::solidImage(30, 30, Qt::red));
    dir.write(QStringLiteral("pics/notes.txt"), "not a picture");

    const QString out = dir.file(QStringLiteral("out"));
    const CliResult r =
        cli({QStringLiteral("-o"), out, QStringLiteral("--text"), QStringLiteral("包邮"), pics});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The fixture removed XDG_RUNTIME_DIR, and nothing about it may appear on standard error.
    EXPECT_FALSE(r.err.contains(QStringLiteral("XDG_RUNTIME_DIR")));
    EXPECT_EQ(r.out, QStringLiteral("【提示】处理完毕！图片已保存到输出目录。\n"
                                    "本次处理没有发生错误,没有写入错误记录。\n"));
    // .hidden.jpg, d.jpeg, sub and notes.txt
    EXPECT_TRUE(r.err.contains(pics + QStringLiteral(": 4 pictures listed, 4 other entries skipped")))
        << r.err.toStdString();
    // The progress lines give the full source paths; the names are sorted because only the set of
    // names is checked here.
    const QStringList sources = sourcesInOrder(r.err);
    ASSERT_EQ(sources.size(), 4) << r.err.toStdString();
    QStringList names;
    for (const QString& s : sources)
        names << QFileInfo(s).fileName();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.png"), QStringLiteral("c.BMP"),
                                  QStringLiteral("scanjpg")}));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/ErrorLog.txt")));

    // The window's run with its initial settings (600 wide, renaming R8P_, JPG, quality from
    // the settings, the text watermark switched on: in the centre, 9 pt 宋体, black) over
    // the same list.
    PictureOptions options;
    options.render.textMarkOn = true;
    options.render.textMarkStyle = {QStringLiteral("包邮"), 9, 0, QStringLiteral("宋体")};
    options.render.textPosition = mevo::MarkPosition::Centre;
    options.OutputDir = dir.mkdir(QStringLiteral("window"));
    options.NamePrefix = QStringLiteral("R8P_");
    options.quality = 85;
    // The same four sources in the order the CLI took them, so the numbered names of the two runs
    // match.
    BatchRun run(sources, OutputFormat::Jpg, [&](int) { return options; });
    QSignalSpy finished(&run, &BatchRun::finished);
    run.start();
    ASSERT_TRUE(finished.wait(60000));
    // entryList sorts by name by default, so both lists line up and each name is read from both
    // folders.
    const QStringList written = QDir(out).entryList(QDir::Files);
    EXPECT_EQ(written, QDir(options.OutputDir).entryList(QDir::Files));
    EXPECT_EQ(written.size(), 4);
    for (const QString& name : written)
        EXPECT_EQ(readAll(out + QLatin1Char('/') + name),
                  readAll(options.OutputDir + QLatin1Char('/') + name))
            << name.toStdString();
    // The first output is 600 wide, the width of the window's initial settings.
    EXPECT_EQ(QImage(out + QStringLiteral("/R8P_0000.jpg")).width(), 600);
}

// The sizing flags on real files: a canvas in its colour, and never enlarging, alone and
// with the canvas.
TEST_F(CliTest, CanvasAndNeverEnlarge) {
    const QString pics = dir.mkdir(QStringLiteral("pics"));
    picture(QStringLiteral("pics/small.png"), mevotest::solidImage(300, 200, Qt::red));
    picture(QStringLiteral("pics/wide.jpg"), mevotest::solidImage(1000, 500, Qt::red));
    // Each run adds --quiet and --source-names, so the outputs take their sources' names with a
    // .jpg extension.
    const auto run = [&](const QString& name, QStringList flags) {
        const QString out = dir.file(name);
        flags << QStringLiteral("--quiet") << QStringLiteral("--source-names") << QStringLiteral("-o") << out
              << pics;
        const CliResult r = cli(flags);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return std::pair{QImage(out + QStringLiteral("/small.jpg")),
                         QImage(out + QStringLiteral("/wide.jpg"))};
    };
    // JPEG shifts colours a little, so a difference of up to 8 in each channel counts as the same
    // colour.
    const auto near = [](QRgb a, QColor b) {
        return std::abs(qRed(a) - b.red()) <= 8 && std::abs(qGreen(a) - b.green()) <= 8 &&
               std::abs(qBlue(a) - b.blue()) <= 8;
    };
    const QStringList square = {QStringLiteral("-W"),
                                QStringLiteral("400"),
                                QStringLiteral("-H"),
                                QStringLiteral("400"),
                                QStringLiteral("--fit"),
                                QStringLiteral("canvas"),
                                QStringLiteral("--canvas-color"),
                                QStringLiteral("00FF00")};

    // wide (1000 × 500) is scaled by 0.4 to 400 × 200 and placed at (400 − 200) / 2 = 100; small
    // (300 × 200) is scaled by 4/3 to 400 × 267 and placed at (400 − 267) / 2 = 66.
    const auto [small, wide] = run(QStringLiteral("canvas"), square);
    ASSERT_EQ(small.size(), QSize(400, 400));
    ASSERT_EQ(wide.size(), QSize(400, 400));
    // wide: 400 x 200 at y = 100; small: enlarged to 400 x 267 at y = 66.
    EXPECT_TRUE(near(wide.pixel(200, 90), Qt::green));
    EXPECT_TRUE(near(wide.pixel(200, 110), Qt::red));
    EXPECT_TRUE(near(wide.pixel(200, 310), Qt::green));
    EXPECT_TRUE(near(small.pixel(200, 60), Qt::green));
    EXPECT_TRUE(near(small.pixel(200, 72), Qt::red));

    // --no-enlarge alone, with the default width of 600: small stays 300 × 200 and wide shrinks to
    // 600 × 300.
    const auto [keptSmall, fittedWide] = run(QStringLiteral("kept"), {QStringLiteral("--no-enlarge")});
    EXPECT_EQ(keptSmall.size(), QSize(300, 200));
    EXPECT_EQ(fittedWide.size(), QSize(600, 300));

    const auto [centred, wideAgain] = run(QStringLiteral("both"), square + QStringList{"--no-enlarge"});
    ASSERT_EQ(centred.size(), QSize(400, 400));
    // 300 x 200 unscaled at (50, 100).
    EXPECT_TRUE(near(centred.pixel(40, 200), Qt::green));
    EXPECT_TRUE(near(centred.pixel(60, 200), Qt::red));
    EXPECT_TRUE(near(centred.pixel(340, 200), Qt::red));
    EXPECT_TRUE(near(centred.pixel(360, 200), Qt::green));
    EXPECT_TRUE(near(centred.pixel(200, 90), Qt::green));
    EXPECT_TRUE(near(centred.pixel(200, 110), Qt::red));
    // wide is larger than the canvas, so it is still shrunk to fit.
    EXPECT_EQ(wideAgain.size(), QSize(400, 400));
}

TEST_F(CliTest, AFailedPictureGivesExitOneAndTheErrorLog) {
    const QString good = picture(QStringLiteral("pics/good.jpg"), mevotest::solidImage(90, 60, Qt::red));
    // bad.jpg holds text, which fails with error code 3.
    const QString bad = dir.write(QStringLiteral("pics/bad.jpg"), "not a picture");
    const QString out = dir.file(QStringLiteral("new/out"));
    const CliResult r = cli({QStringLiteral("-o"), out, QStringLiteral("-f"), QStringLiteral("bmp"),
                             QStringLiteral("--source-names"), good, bad});
    EXPECT_EQ(r.exitCode, 1);
    const QString line = bad + QStringLiteral("在处理图片时发生错误:(错误代码:3)不是可识别的图片格式。");
    // The same line goes to standard error ending in \n, and into the log after the header ending
    // in \r\n\r\n.
    EXPECT_TRUE(r.err.contains(line + QLatin1Char('\n'))) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral(
                         "【提示】处理完毕！图片已保存到输出目录。请注意,在图片处理或上传过程中发生错误。\n"
                         "错误记录已写入 ") +
                         out + QStringLiteral("/ErrorLog.txt\n"));
    // Only the log and the one good output, named after its source with the bmp format.
    EXPECT_EQ(QDir(out).entryList(QDir::Files),
              (QStringList{QStringLiteral("ErrorLog.txt"), QStringLiteral("good.bmp")}));
    EXPECT_EQ(readAll(out + QStringLiteral("/ErrorLog.txt")),
              (kErrorLogHeader + line + QStringLiteral("\r\n\r\n")).toUtf8());
    // 90 × 60 is enlarged to the default width of 600: 60 × 600 / 90 = 400.
    EXPECT_EQ(QImage(out + QStringLiteral("/good.bmp")).size(), QSize(600, 400));
}

TEST_F(CliTest, SettingsCanSwitchTheLogOff) {
    writeSettings("[Options]\nbSaveErr=0\n");
    const QString out = dir.file(QStringLiteral("out"));
    // The only picture fails, so nothing is saved: exit code 1, and no log.
    const CliResult r = cli({QStringLiteral("-o"), out, dir.write(QStringLiteral("bad.png"), "x")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/ErrorLog.txt")));
    EXPECT_EQ(r.out, QStringLiteral("【错误提示】处理结束,但没有保存任何图片。\n"
                                    "本次处理没有写入错误记录(已关闭)。\n"));
}

TEST_F(CliTest, InterruptStopsAfterThePictureInProgress) {
    // 60 pictures of 1600 × 1200, run with -j 1, leave time to interrupt the run after its first
    // picture.
    for (int i = 0; i < 60; ++i)
        picture(QStringLiteral("pics/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                mevotest::quadrantImage(1600, 1200));
    const QString out = dir.file(QStringLiteral("out"));
    QProcess p;
    startCli(p, {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-o"), out,
                 dir.file(QStringLiteral("pics"))});
    p.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // Reads standard error until the first progress line appears; the loop also ends when 60 s
    // pass without output or the process ends.
    while (!err.contains("进度:1/60") && p.waitForReadyRead(60000))
        err += p.readAllStandardError();
    ASSERT_TRUE(err.contains("进度:1/60"));
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    err += p.readAllStandardError();
    // After SIGINT the process still ends normally, with code 1.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains("stopping after the picture in progress")) << err.toStdString();
    // Hidden files are listed too, so the count in the message must equal the number of files in
    // the folder.
    const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              QStringLiteral("【提示】处理已停止:已处理%1/60张图片,保存了%1张。\n"
                             "本次处理没有发生错误,没有写入错误记录。\n")
                  .arg(written.size()));
    EXPECT_GE(written.size(), 1);
    EXPECT_LT(written.size(), 60);
    // Each file written is a whole output: 1600 × 1200 at 600 wide gives 1200 × 600 / 1600 = 450.
    for (const QString& name : written)
        EXPECT_EQ(QImage(out + QLatin1Char('/') + name).size(), QSize(600, 450)) << name.toStdString();
}

// Uploads to a real FTP server with a web server over it, then opens the address page in
// a real browser.
class CliUploadTest : public CliTest {
protected:
    // Each test gets its own server as a fixture member and checks started() before using it.
    mevotest::FtpServer server;
};

TEST_F(CliUploadTest, OwnServerFromTheFlagsAndTheAddressPageInABrowser) {
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString pics = dir.mkdir(QStringLiteral("pics"));
    picture(QStringLiteral("pics/shoe.png"), mevotest::solidImage(800, 600, QColor(0, 192, 0)));
    const QString out = dir.file(QStringLiteral("out"));
    // The password reaches the program only through the environment, and the check below makes
    // sure it is not echoed.
    const CliResult r = cli(
        {QStringLiteral("-o"), out, QStringLiteral("--upload"), QStringLiteral("--ftp-url"),
         server.ftpAddress() + QLatin1Char('/'), QStringLiteral("--ftp-user"), server.user(),
         QStringLiteral("--ftp-dir"), QStringLiteral("wwwroot/") + server.accountFolder() + QLatin1Char('/'),
         QStringLiteral("--http-base"), server.httpBase() + QStringLiteral("/RegUser"), pics},
        {QStringLiteral("MEVOBATCH_FTP_PASSWORD=") + server.password()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("【提示】处理完毕！图片已保存到输出目录并上传到网络。\n"
                                    "本次处理没有发生错误,没有写入错误记录。\n"));
    EXPECT_FALSE((r.out + r.err).contains(server.password()));

    // The stored name carries a prefix before _R8P_0000.jpg, so it is found by its ending.
    const QStringList stored = server.files().filter(QStringLiteral("_R8P_0000.jpg"));
    ASSERT_EQ(stored.size(), 1) << server.files().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(stored[0].startsWith(QStringLiteral("wwwroot/RegUser/demo/")));
    const QByteArray local = readAll(out + QStringLiteral("/R8P_0000.jpg"));
    EXPECT_EQ(server.read(stored[0]), local);

    // The upload's web address is made of the HTTP base, the folder RegUser/demo and the stored
    // file name.
    const QString address =
        server.httpBase() + QStringLiteral("/RegUser/demo/") + QFileInfo(stored[0]).fileName();
    // PicURL.htm holds each address twice, in an img tag and as text, with \r\n line ends.
    const QString page = QString::fromUtf8(readAll(out + QStringLiteral("/PicURL.htm")));
    EXPECT_TRUE(
        page.contains(QStringLiteral("\r\n<br><img src=") + address + QStringLiteral("></img><br>\r\n")));
    EXPECT_TRUE(page.contains(QStringLiteral("【图片地址】 <font color=blue>") + address +
                              QStringLiteral("</font><br>\r\n")));
    EXPECT_EQ(mevotest::httpGet(address).body, local);

    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // Everything above was checked without a browser; only the page as shown needs chromium.
    if (chromium.isEmpty())
        GTEST_SKIP() << "no chromium to look at PicURL.htm with";
    const QUrl pageUrl = QUrl::fromLocalFile(out + QStringLiteral("/PicURL.htm"));
    // A profile folder inside the temporary folder keeps chromium away from the user's own.
    const QStringList common = {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                QStringLiteral("--disable-gpu"),
                                QStringLiteral("--user-data-dir=") + dir.file(QStringLiteral("chromium"))};
    QProcess dom;
    // --dump-dom prints the page as the browser parsed it, with quoted attributes, so the img tag
    // is checked here in that form.
    dom.start(chromium, common + QStringList{QStringLiteral("--dump-dom"), pageUrl.toString()});
    ASSERT_TRUE(dom.waitForFinished(60000));
    const QString tree = QString::fromUtf8(dom.readAllStandardOutput());
    EXPECT_TRUE(
        tree.contains(QStringLiteral("【Mevo网络图片使用指南】<br>下面这些图片已经传输到了网络空间。")))
        << tree.toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("<img src=\"") + address + QStringLiteral("\">")))
        << tree.toStdString();

    const QString shot = dir.file(QStringLiteral("shot.png"));
    QProcess screenshot;
    // An 800 × 700 screenshot of the page, whose pixels are then counted by colour.
    screenshot.start(chromium,
                     common + QStringList{QStringLiteral("--window-size=800,700"),
                                          QStringLiteral("--screenshot=") + shot, pageUrl.toString()});
    ASSERT_TRUE(screenshot.waitForFinished(60000));
    const QImage seen(shot);
    ASSERT_FALSE(seen.isNull());
    int green = 0, red = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            const QColor c = seen.pixelColor(x, y);
            green += c.green() > 150 && c.red() < 60 && c.blue() < 60;
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    // The 800 × 600 upload was written at 600 × 450, so 90% of its area is 243000 green pixels.
    EXPECT_GT(green, 600 * 450 * 9 / 10) << "the uploaded picture is shown";
    EXPECT_GT(red, 100) << "the red hint is drawn";
}

TEST_F(CliUploadTest, HostedSpaceFromTheSettingsAndAWrongPassword) {
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString shoe = picture(QStringLiteral("pics/shoe.jpg"), mevotest::solidImage(120, 90, Qt::darkRed));
    const QString out = dir.file(QStringLiteral("out"));
    // The hosted space comes from the settings: the test server's FTP and web ports, its user and
    // password, and the account demo.
    writeSettings(QStringLiteral("[HostedSpace]\nHostedFtpHost=127.0.0.1:%1\nHostedWebHost=127.0.0.1:%2\n"
                                 "HostedFtpUser=%3\nHostedFtpPassword=%4\nHostedAccount=demo\n")
                      .arg(server.ftpPort())
                      .arg(server.httpPort())
                      .arg(server.user(), server.password())
                      .toUtf8());
    // No password is in the environment, so the password from the settings is used.
    const CliResult ok = cli({QStringLiteral("-o"), out, QStringLiteral("--upload"), shoe});
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    // A 12-digit prefix comes before _R8P_0000.jpg, in the account's folder.
    EXPECT_EQ(server.files()
                  .filter(QRegularExpression(QStringLiteral("^wwwroot/RegUser/demo/\\d{12}_R8P_0000\\.jpg$")))
                  .size(),
              1);

    // The password from the environment takes the place of the settings' password, and the server
    // refuses it.
    const CliResult refused = cli({QStringLiteral("-o"), out, QStringLiteral("--upload"), shoe},
                                  {QStringLiteral("MEVOBATCH_FTP_PASSWORD=wrong!")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("在传输文件时发生错误:(错误代码:2)。")))
        << refused.err.toStdString();
    // The log line names no cause; the terminal says it in words.
    EXPECT_TRUE(refused.err.contains(QStringLiteral("upload of ") + out +
                                     QStringLiteral("/R8P_0000.jpg failed: 无法连接或登录FTP服务器")))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(QStringLiteral("wrong!")));
    const QString page = QString::fromUtf8(readAll(out + QStringLiteral("/PicURL.htm")));
    // PicURL.htm keeps only the hint, so it has a single \r\n.
    EXPECT_EQ(page.count(QStringLiteral("\r\n")), 1) << "the hint only: nothing was uploaded";
}

// A folder numbers its pictures as "添加文件夹" lists them: by name, whatever order the file
// system keeps them in.
TEST_F(CliTest, AFolderIsNumberedInTheWindowsOrder) {
    const QString pics = dir.mkdir(QStringLiteral("shuffled"));
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names << QStringLiteral("%1-%2.png").arg(QChar(u'a' + (i * 7) % 20)).arg(i);
    // Created in a shuffled order, so that the folder's own order is not the name order.
    for (const QString& name : names)
        picture(QStringLiteral("shuffled/") + name,
                mevotest::solidImage(40, 30, QColor::fromHsv((names.indexOf(name) * 17) % 360, 255, 255)));
    const QStringList windowOrder = mevo::picturesInFolder(pics);
    ASSERT_EQ(windowOrder.size(), 20);
    const QString out = dir.file(QStringLiteral("out"));
    // -W 40 keeps each 40 × 30 picture at its size, so the centre pixel (20, 15) can be compared.
    const CliResult r = cli({QStringLiteral("-W"), QStringLiteral("40"), QStringLiteral("-o"), out, pics});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(sourcesInOrder(r.err), windowOrder);
    for (int k = 0; k < 20; ++k) {
        const QColor expected = QImage(windowOrder[k]).pixelColor(20, 15);
        // Outputs are numbered from R8P_0000 to R8P_0019 in the order the run took the sources.
        const QColor made =
            QImage(out + QStringLiteral("/R8P_%1.jpg").arg(k, 4, 10, QLatin1Char('0'))).pixelColor(20, 15);
        // A hue difference under 8 allows for the colour shifts of JPEG.
        EXPECT_LT(std::abs(expected.hue() - made.hue()), 8) << k;
    }
}

// A name cannot forge a line of the log, nor drive the terminal that prints it.
TEST_F(CliTest, ControlCharactersInNamesAreShownHarmlessly) {
    // One name holds \r\n and the other holds escape sequences; both files are text, so each gives
    // an error line.
    const QString forged = dir.write(QStringLiteral("pics/bad\r\nFORGED.jpg"), "not a picture");
    const QString escape =
        dir.write(QStringLiteral("pics/x\x1b]0;owned\x07\x1b[2J.jpg"), "not a picture either");
    const QString out = dir.file(QStringLiteral("out"));
    const CliResult r = cli({QStringLiteral("-o"), out, forged, escape});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.contains(QChar(0x1b))) << "no escape sequence reaches the terminal";
    EXPECT_FALSE(r.out.contains(QChar(0x1b)));
    // The log is split at \r\n with empty parts dropped, so a raw line break inside a name would
    // add a line.
    const QStringList lines = QString::fromUtf8(readAll(out + QStringLiteral("/ErrorLog.txt")))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << "the header and one line for each picture";
    // Each control character is shown as U+FFFD: \r and \n give two of them, and each escape or
    // bell character gives one.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("bad\uFFFD\uFFFDFORGED.jpg在处理图片时发生错误")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("x\uFFFD]0;owned\uFFFD\uFFFD[2J.jpg在处理图片时发生错误")));
}

// Two runs into one folder: the second is refused before it writes, the first writes all.
TEST_F(CliTest, ASecondRunIntoTheSameFolderIsRefused) {
    // 20 large pictures run with -j 1 keep the first run busy while the second one starts.
    for (int i = 0; i < 20; ++i)
        picture(QStringLiteral("many/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                mevotest::quadrantImage(1600, 1200));
    picture(QStringLiteral("one/q.jpg"), mevotest::solidImage(60, 40, Qt::red));
    const QString out = dir.file(QStringLiteral("out"));
    QProcess first;
    startCli(first, {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-o"), out,
                     dir.file(QStringLiteral("many"))});
    first.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("进度:1/20") && first.waitForReadyRead(60000))
        err += first.readAllStandardError();
    ASSERT_TRUE(err.contains("进度:1/20"));
    // Started, into the same folder, once the first run has written its first progress line.
    const CliResult second = cli({QStringLiteral("-o"), out, dir.file(QStringLiteral("one/q.jpg"))});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("输出目录正被另一个处理任务使用")))
        << second.err.toStdString();
    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0);
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("R8P_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    // QDir::Hidden counts hidden files too, so the folder must hold exactly the 20 outputs of the
    // first run and nothing from the second.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_EQ(QImage(out + QStringLiteral("/R8P_0000.jpg")).size(), QSize(600, 450));
}

// What the last lines say when nothing could be written, and for a folder without pictures.
TEST_F(CliTest, MessagesSayWhatHappened) {
    const QString photo = picture(QStringLiteral("pics/a.jpg"), mevotest::solidImage(60, 40, Qt::red));
    const QString blocker = dir.write(QStringLiteral("blocker"), "a file where the folder should be");
    // The output folder would sit below a regular file, so it cannot be created and nothing is
    // saved.
    const CliResult r = cli({QStringLiteral("-o"), blocker + QStringLiteral("/out"), photo});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot be created"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("【错误提示】处理结束,但没有保存任何图片。\n")))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("处理完毕")));

    const QString empty = dir.mkdir(QStringLiteral("empty"));
    dir.write(QStringLiteral("empty/readme.txt"), "no pictures here");
    // A folder without pictures is reported on standard error but is not an error: photo is still
    // processed and the exit code is 0.
    const CliResult none = cli({QStringLiteral("-o"), dir.file(QStringLiteral("o2")), empty, photo});
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains(QStringLiteral("no .jpg, .gif, .png or .bmp picture in ") + empty))
        << none.err.toStdString();
}

} // namespace

namespace {

// --save-profile alone only saves (nothing else is written), refuses to replace a profile
// without --force, and a run with --profile makes what the stored settings say.
TEST_F(CliTest, SaveProfileAloneOnlySavesAndARunUsesIt) {
    // Profiles live in profiles/ below the settings folder, one .ini file for each name.
    const QString profiles = dir.file(QStringLiteral("config/mevobatch/profiles"));
    const QString file = profiles + QStringLiteral("/方图.ini");
    // Only flags and --save-profile are given, so the profile is saved and nothing is run.
    const CliResult saved =
        cli({QStringLiteral("-W"), QStringLiteral("300"), QStringLiteral("-H"), QStringLiteral("300"),
             QStringLiteral("--fit"), QStringLiteral("canvas"), QStringLiteral("--rule-square"),
             QStringLiteral("--save-profile"), QStringLiteral("方图")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.out, QStringLiteral("已保存输出方案“方图”: %1\n").arg(file));
    const QByteArray first = readAll(file);
    EXPECT_TRUE(first.contains("sFit=canvas\n"));
    EXPECT_TRUE(first.contains("bRuleSquare=1\n"));
    // The folder stays empty, which the test takes as no run.
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("home/zp"))).isEmpty()) << "no run";

    // Saving over an existing profile without --force is a usage error and leaves the file as it
    // was.
    const CliResult again = cli({QStringLiteral("-W"), QStringLiteral("100"),
                                 QStringLiteral("--save-profile"), QStringLiteral("方图")});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(again.err.contains(QStringLiteral("--force"))) << again.err.toStdString();
    EXPECT_EQ(readAll(file), first);
    // A name containing .. is refused, and no file appears beside the profiles folder.
    const CliResult refused = cli({QStringLiteral("--save-profile"), QStringLiteral("../方图")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("config/mevobatch/方图.ini"))));

    // A run from it; a flag after --profile changes this run only.
    const QString photo =
        picture(QStringLiteral("pics/A1_front.jpg"), mevotest::solidImage(600, 400, Qt::red));
    const QString out = dir.file(QStringLiteral("out"));
    // -H and -W after --profile give 200 × 200 for this run only; the stored file stays the same.
    const CliResult run =
        cli({QStringLiteral("--profile"), QStringLiteral("方图"), QStringLiteral("-H"), QStringLiteral("200"),
             QStringLiteral("-W"), QStringLiteral("200"), QStringLiteral("-o"), out, photo});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(out + QStringLiteral("/R8P_0000.jpg")).size(), QSize(200, 200));
    EXPECT_EQ(readAll(file), first);

    // With --force the profile is saved again: -W 100 given alone gives a height of 0, and its
    // other keys, such as the square rule, stay.
    const CliResult forced =
        cli({QStringLiteral("--profile"), QStringLiteral("方图"), QStringLiteral("-W"), QStringLiteral("100"),
             QStringLiteral("--save-profile"), QStringLiteral("方图"), QStringLiteral("--force")});
    ASSERT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    const QByteArray replaced = readAll(file);
    EXPECT_TRUE(replaced.contains("iWidth=100\n"));
    EXPECT_TRUE(replaced.contains("iHeight=0\n"));
    EXPECT_TRUE(replaced.contains("bRuleSquare=1\n")) << "the rest of the profile stays";

    // The examples were put beside it the first time.
    const CliResult listed = cli({QStringLiteral("--list-profiles")});
    EXPECT_EQ(listed.out, QStringLiteral("主图 800 方图白底\n方图\n缩略图 220\n详情图 宽750\n"));
}

} // namespace

namespace {

// Two stored profiles in one run: each writes into its folder what a run of it alone writes,
// subfolders and template names kept; outputs that break a rule make the run fail and are
// listed in red in 核对报告.htm and in the JSON report.
TEST_F(CliTest, TwoProfilesInOneRunWriteWhatTwoRunsWriteAndTheReportFlagsBrokenRules) {
    const QString pics = dir.mkdir(QStringLiteral("pics"));
    dir.mkdir(QStringLiteral("pics/鞋/红色"));
    // A 1000 × 1000 white picture with a 400 × 400 red square in the middle, so its edges are
    // white.
    QImage onWhite(1000, 1000, QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    for (int y = 300; y < 700; ++y)
        for (int x = 300; x < 700; ++x)
            onWhite.setPixel(x, y, qRgb(200, 30, 30));
    picture(QStringLiteral("pics/A123_front.jpg"), onWhite);
    // A grey picture whose edges break the white-background rule, and a 500 × 500 white one below
    // 鞋/红色 that --no-enlarge keeps under 800.
    picture(QStringLiteral("pics/A123_back.jpg"), mevotest::solidImage(1000, 1000, Qt::gray));
    picture(QStringLiteral("pics/鞋/红色/B7-side.png"), mevotest::solidImage(500, 500, Qt::white));

    // 方图 is 800 wide, never enlarged, at least 800 × 800, with white edges and template names; 小图
    // is 220 wide with a 30 KB cap and a 30 KB rule.
    const QStringList squareWhite = {QStringLiteral("-W"),
                                     QStringLiteral("800"),
                                     QStringLiteral("--no-enlarge"),
                                     QStringLiteral("--rule-min"),
                                     QStringLiteral("800x800"),
                                     QStringLiteral("--rule-white-bg"),
                                     QStringLiteral("--name-template"),
                                     QStringLiteral("{sku}_{n:2}")};
    const QStringList thumb = {
        QStringLiteral("-W"), QStringLiteral("220"),           QStringLiteral("--max-kb"),
        QStringLiteral("30"), QStringLiteral("--rule-max-kb"), QStringLiteral("30")};
    // Both profiles are saved first, each by its own run of the program.
    for (const auto& [name, flags] :
         {std::pair{QStringLiteral("方图"), squareWhite}, std::pair{QStringLiteral("小图"), thumb}}) {
        const CliResult saved = cli(flags + QStringList{QStringLiteral("--save-profile"), name});
        ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    }

    const QString out = dir.file(QStringLiteral("out"));
    const QString json = dir.file(QStringLiteral("report.json"));
    // Both profiles, recursive intake, a JSON report and one output folder, in which each profile
    // writes into out/<name>.
    const CliResult both = cli({QStringLiteral("--profile"), QStringLiteral("方图"),
                                QStringLiteral("--profile"), QStringLiteral("小图"), QStringLiteral("-r"),
                                QStringLiteral("--report"), json, QStringLiteral("-o"), out, pics});
    EXPECT_EQ(both.exitCode, 1) << "outputs break rules\n" << both.err.toStdString();
    EXPECT_TRUE(both.out.contains(QStringLiteral("其中2张图片不符合方案的要求"))) << both.out.toStdString();
    // The template counts across folders: B7-side.png in 鞋/红色 becomes B7_03, after the two A123
    // pictures.
    const QStringList square = {QStringLiteral("A123_01.jpg"), QStringLiteral("A123_02.jpg"),
                                QStringLiteral("鞋/红色/B7_03.jpg")};
    // 小图 has no template, so its files keep the R8P_ numbering, again below their relative
    // folders.
    const QStringList small = {QStringLiteral("R8P_0000.jpg"), QStringLiteral("R8P_0001.jpg"),
                               QStringLiteral("鞋/红色/R8P_0002.jpg")};
    for (const QString& name : square)
        EXPECT_TRUE(QFile::exists(out + QStringLiteral("/方图/") + name)) << name.toStdString();
    for (const QString& name : small)
        EXPECT_TRUE(QFile::exists(out + QStringLiteral("/小图/") + name)) << name.toStdString();

    // Each profile run alone into its own folder must write the same bytes under the same relative
    // names.
    for (const auto& [name, names] :
         {std::pair{QStringLiteral("方图"), square}, std::pair{QStringLiteral("小图"), small}}) {
        const QString alone = dir.file(QStringLiteral("alone-") + name);
        const CliResult one =
            cli({QStringLiteral("--profile"), name, QStringLiteral("-r"), QStringLiteral("-o"), alone, pics});
        // A run of 方图 alone may still exit with 1 for its broken rules, so only a usage error
        // counts as failing.
        EXPECT_NE(one.exitCode, 2) << one.err.toStdString();
        for (const QString& file : names)
            EXPECT_EQ(readAll(alone + QLatin1Char('/') + file),
                      readAll(out + QLatin1Char('/') + name + QLatin1Char('/') + file))
                << file.toStdString();
    }

    // 500 × 500 against a minimum of 800 (never enlarged), and grey against white.
    QFile reportFile(json);
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    const QByteArray report = reportFile.readAll();
    // Two breaks, one for each failing output.
    EXPECT_TRUE(report.contains("\"ruleBreaks\": 2")) << report.constData();
    EXPECT_EQ(report.count("\"met\": false"), 2) << report.constData();

    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "no chromium to look at the report with";
    QProcess dom;
    dom.start(chromium,
              {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
               QStringLiteral("--user-data-dir=") + dir.file(QStringLiteral("chromium")),
               QStringLiteral("--dump-dom"),
               QUrl::fromLocalFile(out + QStringLiteral("/核对报告.htm")).toString()});
    ASSERT_TRUE(dom.waitForFinished(60000));
    const QString tree = QString::fromUtf8(dom.readAllStandardOutput());
    // One <tr beyond the rows of the 6 outputs (3 pictures × 2 profiles) is allowed for.
    EXPECT_EQ(tree.count(QStringLiteral("<tr")) - 1, 6) << "a row for every output\n" << tree.toStdString();
    // Each output by its place below the output folder, linked.
    for (const QString& name : square)
        EXPECT_TRUE(tree.contains(QStringLiteral("方图/") + name + QStringLiteral("</a>")))
            << name.toStdString();
    for (const QString& name : small)
        EXPECT_TRUE(tree.contains(QStringLiteral("小图/") + name + QStringLiteral("</a>")))
            << name.toStdString();
    // The href is percent-encoded except for its slashes.
    EXPECT_TRUE(tree.contains(QStringLiteral("href=\"%1\"")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(
                                      QStringLiteral("方图/鞋/红色/B7_03.jpg"), QByteArrayLiteral("/"))))))
        << tree.toStdString();
    // Two red marks, one for each broken rule.
    EXPECT_EQ(tree.count(QStringLiteral("<span class=\"broken\">")), 2) << "the broken rules in red";
}

} // namespace
