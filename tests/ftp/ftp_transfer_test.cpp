/*
 * Exercises the upload and download functions against a local test FTP server that also serves its
 * files over HTTP. Each upload takes a target, a local path, a name, a clock function and options,
 * and the clock's time becomes a stamp prefixed to the stored name. Successful uploads are checked
 * three ways: by the remote path, by the server's file list, and by fetching the returned address
 * over HTTP. Failures are checked through the error line, through the absence of an address, and
 * through the server file list, which must still hold only the version file.
 */
#include "ftp/ftp_transfer.h"

#include "qt_printers.h"
#include "support/ftp_server.h"
#include "support/recording_seams.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace mevo;
using mevotest::FtpServer;
using mevotest::FtpServerOptions;
using mevotest::TempDir;
using std::chrono::seconds;

// The bytes of a literal, embedded NULs included, without its terminator.
template <std::size_t N> QByteArray bytesOf(const char (&literal)[N]) {
    // N - 1 drops the literal's terminator, and the two-argument constructor keeps embedded NULs.
    // For example, bytesOf("a\0b") is three bytes, whereas a plain const char* copy would stop at
    // the NUL.
    return QByteArray(literal, N - 1);
}

// This exact line, including the CRLF, is expected for every failure to connect or log in. Unlike
// the code 3, 6 and 7 lines, it carries no local path in front.
const QString kCode2Line = QStringLiteral("在传输文件时发生错误:(错误代码:2)。\r\n");

// Two-second connect and stall timeouts keep each failing attempt in the no-connection test well
// under its ten-second bound.
FtpOptions quickOptions() {
    FtpOptions options;
    options.connectTimeout = seconds(2);
    options.stallTimeout = seconds(2);
    return options;
}

// The hosted space's target, as the main window sets it up.
UploadTarget hostedTarget(const FtpServer& server) {
    // The fields follow UploadTarget's order: FTP address, user, password, web root, upload folder
    // and HTTP base. The web root keeps its trailing slash because it is joined straight onto the
    // folder.
    return {server.ftpAddress(), server.user(),          server.password(),
            "wwwroot/",          server.accountFolder(), server.httpBase()};
}

// The lambda captures the clock by reference, so the clock must outlive the returned function.
// Each test keeps it as a local across the UploadFile call.
std::function<QDateTime()> clockAt(const mevotest::FixedClock& clock) {
    return [&clock] { return clock.now(); };
}

// The stamp is two digits each of year, month, day, hour, minute and second, then an underscore.
// For example, 2009-02-08 15:30:12 gives "090208153012_", and the year 2000 gives "00".
TEST(UploadNaming, TimeStamp) {
    EXPECT_EQ(uploadTimeStamp(QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59))), "091231235959_");
    EXPECT_EQ(uploadTimeStamp(QDateTime(QDate(2009, 2, 8), QTime(15, 30, 12))), "090208153012_");
    EXPECT_EQ(uploadTimeStamp(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0))), "000101000000_");
}

TEST(UploadNaming, RemotePathAndWebAddress) {
    struct Case {
        const char* webRoot;
        const char* folder;
        const char* name;
        const char* remotePath;
        const char* address;
    };
    // The stamp is passed in directly, so these cases test only how the parts are joined.
    const char* stamp = "091231235959_";
    // The remote path is web root + folder + "/" + stamp + name, with no slash collapsing: an
    // empty folder gives "wwwroot//…", and both parts empty give a leading "/". The address drops
    // the web root, skips an empty folder, and is the only part percent-encoded. Space, quotes,
    // angle brackets, #, ?, %, & and = are encoded, while ( ) + ~ ! stay as they are, and
    // non-ASCII characters become percent-encoded UTF-8 bytes.
    const Case cases[] = {
        {"wwwroot/", "RegUser/demo", "R8P_0000.jpg", "wwwroot/RegUser/demo/091231235959_R8P_0000.jpg",
         "http://h/RegUser/demo/091231235959_R8P_0000.jpg"},
        {"", "pics", "a.jpg", "pics/091231235959_a.jpg", "http://h/pics/091231235959_a.jpg"},
        {"wwwroot/", "", "a.jpg", "wwwroot//091231235959_a.jpg", "http://h/091231235959_a.jpg"},
        {"", "", "a.jpg", "/091231235959_a.jpg", "http://h/091231235959_a.jpg"},
        {"web/shop/", "my pics", "my shoe.jpg", "web/shop/my pics/091231235959_my shoe.jpg",
         "http://h/my%20pics/091231235959_my%20shoe.jpg"},
        {"", "x", "a\"b'c<d>e#f?g%h&i=j.jpg", "x/091231235959_a\"b'c<d>e#f?g%h&i=j.jpg",
         "http://h/x/091231235959_a%22b%27c%3Cd%3Ee%23f%3Fg%25h%26i%3Dj.jpg"},
        {"", "x", "红色(1)+~!.jpg", "x/091231235959_红色(1)+~!.jpg",
         "http://h/x/091231235959_%E7%BA%A2%E8%89%B2(1)+~!.jpg"},
    };
    for (const Case& c : cases) {
        const UploadTarget target{
            "ftp://h", "u", "p", QString::fromUtf8(c.webRoot), QString::fromUtf8(c.folder), "http://h"};
        EXPECT_EQ(uploadRemotePath(target, stamp, QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.remotePath));
        EXPECT_EQ(uploadWebAddress(target, stamp, QString::fromUtf8(c.name)), QString::fromUtf8(c.address));
    }
}

TEST(UploadFile, HostedSpaceAtTheLastSecondOf2009) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    // The embedded NUL and the CRLF must survive the round trip, so any line-ending conversion or
    // C-string copy would fail the HTTP body comparison.
    const QByteArray picture = bytesOf("\xFF\xD8 not really a jpeg \r\n\0\xFF\xD9");
    const QString path = local.write("R8P_0000.jpg", picture);
    const mevotest::FixedClock clock; // 31 December 2009, 23:59:59

    const UploadResult r =
        UploadFile(hostedTarget(server), path, "R8P_0000.jpg", clockAt(clock), quickOptions());
    ASSERT_TRUE(r.transfer.ok()) << r.transfer.error.toStdString();
    EXPECT_TRUE(r.errorLine.isEmpty());
    EXPECT_EQ(r.remotePath, "wwwroot/RegUser/demo/091231235959_R8P_0000.jpg");
    // The version file is present on the default server, so a successful upload adds exactly one
    // entry to the list.
    EXPECT_EQ(server.files(),
              QStringList({"wwwroot/RegUser/demo/091231235959_R8P_0000.jpg", "wwwroot/TBImg/ver.ini"}));
    ASSERT_TRUE(r.address);
    EXPECT_EQ(*r.address, server.httpBase() + "/RegUser/demo/091231235959_R8P_0000.jpg");
    // A 200 status with the same bytes shows that the address, which has no "wwwroot" in it,
    // reaches the file stored under the web root.
    const mevotest::HttpReply web = mevotest::httpGet(*r.address);
    EXPECT_EQ(web.status, 200);
    EXPECT_EQ(web.body, picture);
}

// An own server whose login folder is the web root (WebRootDir empty), and one whose
// pictures go straight into the web root (UploadFolder empty).
TEST(UploadFile, OwnServerWithoutWebRootOrWithoutPictureFolder) {
    // The third field is the login folder, so "own" starts in wwwroot and needs an empty
    // WebRootDir, while "whole" starts at the server root.
    FtpServerOptions options;
    options.users = {{"own", "0wn-pw", "wwwroot"}, {"whole", "wh0le-pw"}};
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    // The folder is created up front because the "own" case stores into pics.
    QDir(server.file("wwwroot")).mkdir("pics");
    TempDir local;
    // This time gives the stamp "090208153012_" used in both expected paths.
    const mevotest::FixedClock clock(QDateTime(QDate(2009, 2, 8), QTime(15, 30, 12)));

    struct Case {
        UploadTarget target;
        QString stored;
        QString address;
    };
    const Case cases[] = {
        {{server.ftpAddress(), "own", "0wn-pw", "", "pics", server.httpBase()},
         "wwwroot/pics/090208153012_a.jpg",
         server.httpBase() + "/pics/090208153012_a.jpg"},
        {{server.ftpAddress(), "whole", "wh0le-pw", "wwwroot/", "", server.httpBase()},
         "wwwroot/090208153012_a.jpg",
         server.httpBase() + "/090208153012_a.jpg"},
    };
    for (const Case& c : cases) {
        // Each upload's content is its own expected stored path, so a file that lands in the other
        // case's place fails the read comparison.
        const QByteArray bytes = c.stored.toUtf8();
        const UploadResult r =
            UploadFile(c.target, local.write("a.jpg", bytes), "a.jpg", clockAt(clock), quickOptions());
        // The stored path is printed to tell the two cases apart in failure output.
        ASSERT_TRUE(r.address) << c.stored.toStdString() << ": " << r.transfer.error.toStdString();
        EXPECT_EQ(*r.address, c.address);
        EXPECT_EQ(server.read(c.stored), bytes);
        EXPECT_EQ(mevotest::httpGet(*r.address).body, bytes) << r.address->toStdString();
    }
}

TEST(UploadFile, TwoUploadsOfOneNameInOneSecondRecordTheSameAddressAndKeepTheSecond) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    // Both uploads read the same fixed clock, so they get the same stamp and therefore the same
    // remote path.
    const mevotest::FixedClock clock;
    const UploadTarget target = hostedTarget(server);

    // Two different local files, in subfolders 1 and 2, are uploaded under one name.
    const UploadResult first = UploadFile(target, local.write("1/R8P_0000.jpg", "first"), "R8P_0000.jpg",
                                          clockAt(clock), quickOptions());
    const UploadResult second = UploadFile(target, local.write("2/R8P_0000.jpg", "second"), "R8P_0000.jpg",
                                           clockAt(clock), quickOptions());
    ASSERT_TRUE(first.address && second.address) << second.transfer.error.toStdString();
    EXPECT_EQ(*first.address, *second.address);
    // The second upload overwrites the first on the server.
    EXPECT_EQ(server.read("wwwroot/RegUser/demo/091231235959_R8P_0000.jpg"), "second");
    // Two entries means the one picture plus ver.ini, with no second copy.
    EXPECT_EQ(server.files().size(), 2);
}

TEST(UploadFile, NoConnectionGivesTheCodeTwoLineAndRecordsNothing) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    mevotest::SilentServer silent;
    TempDir local;
    const QString path = local.write("R8P_0000.jpg", "picture");
    const mevotest::FixedClock clock;

    // Four failures are tried: a wrong password, a port with nothing listening, the silent server,
    // and an address with no host.
    UploadTarget wrongPassword = hostedTarget(server);
    wrongPassword.FtpPSW = "not-the-password";
    UploadTarget down = hostedTarget(server);
    down.FtpName = QString("ftp://127.0.0.1:%1").arg(mevotest::unusedLoopbackPort());
    UploadTarget quiet = hostedTarget(server);
    quiet.FtpName = silent.ftpAddress();
    UploadTarget noHost = hostedTarget(server);
    noHost.FtpName = "ftp://";

    for (const UploadTarget& target : {wrongPassword, down, quiet, noHost}) {
        QElapsedTimer timer;
        timer.start();
        const UploadResult r = UploadFile(target, path, "R8P_0000.jpg", clockAt(clock), quickOptions());
        // All four failures give the same code-2 line, compared whole.
        EXPECT_EQ(r.errorLine, kCode2Line) << target.FtpName.toStdString();
        EXPECT_FALSE(r.address);
        // A refused login also counts as not connected.
        EXPECT_FALSE(r.transfer.connected);
        // This bound shows the quick timeouts apply, so the silent server cannot hold the call
        // open.
        EXPECT_LT(timer.elapsed(), 10000) << target.FtpName.toStdString();
    }
    // Failed uploads leave the server exactly as it started.
    EXPECT_EQ(server.files(), QStringList{"wwwroot/TBImg/ver.ini"});
}

TEST(UploadFile, FailuresAfterTheLoginNameThePictureAndRecordNothing) {
    FtpServerOptions options;
    // The reader account is the read-only case below, and the writer account is used for the other
    // two cases.
    options.users = {{"reader", "r3ad-only", {}, "elr"}, {"writer", "wr1te-pw"}};
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    const QString path = local.write("out/R8P_0001.jpg", "picture");
    const mevotest::FixedClock clock;

    struct Case {
        const char* what;
        UploadTarget target;
        QString localPath;
        QString lineStart;
    };
    const QString home = server.ftpAddress();
    // A code-3 line is the local path, the message, then the server's 550 reply, so only this
    // prefix is compared. A code-6 line for a missing local file is fully known.
    const Case cases[] = {
        {"read-only user",
         {home, "reader", "r3ad-only", "wwwroot/", "RegUser/demo", "http://h"},
         path,
         path + "在传输文件时发生错误:(错误代码:3)服务器拒绝保存文件:550 "},
        {"missing folder",
         {home, "writer", "wr1te-pw", "wwwroot/", "RegUser/nobody", "http://h"},
         path,
         path + "在传输文件时发生错误:(错误代码:3)服务器拒绝保存文件:550 "},
        {"missing local file",
         {home, "writer", "wr1te-pw", "wwwroot/", "RegUser/demo", "http://h"},
         local.file("out/none.jpg"),
         local.file("out/none.jpg") + "在传输文件时发生错误:(错误代码:6)无法读取本地文件。\r\n"},
    };
    for (const Case& c : cases) {
        const UploadResult r =
            UploadFile(c.target, c.localPath, "R8P_0001.jpg", clockAt(clock), quickOptions());
        // The line ends with "。\r\n" and holds exactly one CRLF, so any server reply text embedded
        // in it must stay on that single line.
        EXPECT_TRUE(r.errorLine.startsWith(c.lineStart)) << c.what << ": " << r.errorLine.toStdString();
        EXPECT_TRUE(r.errorLine.endsWith("。\r\n")) << c.what;
        EXPECT_EQ(r.errorLine.count("\r\n"), 1) << c.what;
        EXPECT_FALSE(r.address) << c.what;
    }
    EXPECT_EQ(server.files(), QStringList{"wwwroot/TBImg/ver.ini"});
}

TEST(UploadFile, BrokenTransferRecordsNothingAndLeavesNothing) {
    FtpServerOptions options;
    // The fault at 128 KiB lies well inside the 4 MiB file, so it strikes mid-transfer.
    options.fault = {mevotest::DataFault::Break, 128 * 1024};
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    const QString path = local.write("R8P_0000.jpg", QByteArray(4 * 1024 * 1024, 'x'));
    const mevotest::FixedClock clock;

    const UploadResult r =
        UploadFile(hostedTarget(server), path, "R8P_0000.jpg", clockAt(clock), quickOptions());
    EXPECT_FALSE(r.address);
    // The code number is not pinned down; only the path and message prefix are checked.
    EXPECT_TRUE(r.errorLine.startsWith(path + "在传输文件时发生错误:(错误代码:"))
        << r.errorLine.toStdString();
    // No partial file may remain after the broken transfer.
    EXPECT_EQ(server.files(), QStringList{"wwwroot/TBImg/ver.ini"});
}

TEST(UploadFile, NamesWithLineBreaksAreRefusedBeforeConnecting) {
    mevotest::SilentServer silent;
    TempDir local;
    const QString path = local.write("R8P_0000.jpg", "picture");
    const mevotest::FixedClock clock;
    // The target points at the silent server, so the final contacted() check proves every refusal
    // happens before any connection.
    const UploadTarget clean{silent.ftpAddress(), "u", "p", "wwwroot/", "RegUser/demo", "http://h"};
    // The CRLF would end the stored name's command line and start a second command.
    const QString injected = "x.jpg\r\nDELE wwwroot/index.htm";

    UploadTarget badName = clean, badFolder = clean, badRoot = clean;
    badFolder.UploadFolder = "RegUser/demo\r\nRMD wwwroot";
    // The explicit length 9 keeps the embedded NUL, which is refused with the same code 7 as a
    // line break.
    badRoot.WebRootDir = QString::fromUtf8("www\0root/", 9);
    // The cases are CRLF in the name, a lone LF in the name, CRLF in the folder, and NUL in the
    // web root.
    const std::pair<UploadTarget, QString> cases[] = {
        {badName, injected}, {clean, "x\n.jpg"}, {badFolder, "x.jpg"}, {badRoot, "x.jpg"}};
    for (const auto& [target, name] : cases) {
        const UploadResult r = UploadFile(target, path, name, clockAt(clock), quickOptions());
        EXPECT_EQ(r.errorLine, path + "在传输文件时发生错误:(错误代码:7)文件名或文件夹名含有换行符。\r\n");
        EXPECT_FALSE(r.address);
    }
    EXPECT_FALSE(silent.contacted());
}

TEST(UploadFile, AddressesOfAwkwardNamesFetchTheFileOverHttp) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    const mevotest::FixedClock clock;
    // The second name mixes Chinese text with a space, quotes, #, ?, %, &, = and an apostrophe.
    for (const QString& name : {QString("my shoe.jpg"), QString::fromUtf8("红色 \"A\" #1?100%&b='c'.jpg")}) {
        const QByteArray bytes = name.toUtf8();
        const UploadResult r = UploadFile(hostedTarget(server), local.write("p.jpg", bytes), name,
                                          clockAt(clock), quickOptions());
        ASSERT_TRUE(r.address) << r.transfer.error.toStdString();
        // The remote file keeps its real name; only the address is encoded.
        EXPECT_EQ(server.read("wwwroot/RegUser/demo/091231235959_" + name), bytes);
        // The % sign is left off this list because percent-encoding itself introduces it.
        for (const char* unsafe : {" ", "\"", "'", "<", ">", "#", "?", "&", "="})
            EXPECT_FALSE(r.address->contains(QLatin1String(unsafe)))
                << unsafe << " in " << r.address->toStdString();
        const mevotest::HttpReply web = mevotest::httpGet(*r.address);
        EXPECT_EQ(web.status, 200) << r.address->toStdString();
        EXPECT_EQ(web.body, bytes);
    }
}

TEST(DownloadFile, ReplacesTheLocalFileOnlyWithAWholeFile) {
    FtpServerOptions options;
    // The version file holds CRLF, LF, a NUL and a high byte, so the exact comparison catches any
    // text-mode change.
    options.versionFile = bytesOf("35\r\nnotes\n\0\xFF");
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir program;
    const FtpLogin hosted{server.ftpAddress(), server.user(), server.password()};

    // The old local file is longer than the new one, so a replacement that did not truncate would
    // leave trailing bytes and fail the comparison.
    const QString verIni = program.write("ver.ini", "an older version file, longer than the new one");
    const FtpResult r = DownloadFile(hosted, "wwwroot/TBImg/ver.ini", verIni, quickOptions());
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.connected);
    QFile got(verIni);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), *options.versionFile);

    // Connected but nothing to fetch: no local file appears.
    const FtpResult missing = DownloadFile(hosted, "wwwroot/TBImg/setup.rar", program.file("Mevo.rar"));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.connected);
    // A failed download leaves no local file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(program.file("Mevo.rar")));
}

TEST(DownloadFile, MissingVersionFileAndNoServer) {
    FtpServerOptions options;
    // With the version file removed and web set to false, the server has neither the file nor an
    // HTTP side.
    options.versionFile.reset();
    options.web = false;
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir program;

    const FtpResult missing = DownloadFile({server.ftpAddress(), server.user(), server.password()},
                                           "wwwroot/TBImg/ver.ini", program.file("ver.ini"), quickOptions());
    EXPECT_TRUE(missing.connected);
    EXPECT_FALSE(QFile::exists(program.file("ver.ini")));

    // Nothing listens on this port, so the attempt fails before login and connected stays false.
    const FtpResult down =
        DownloadFile({QString("ftp://127.0.0.1:%1").arg(mevotest::unusedLoopbackPort()), "u", "p"},
                     "wwwroot/TBImg/ver.ini", program.file("ver.ini"), quickOptions());
    EXPECT_FALSE(down.connected);
    EXPECT_FALSE(QFile::exists(program.file("ver.ini")));
}

} // namespace
