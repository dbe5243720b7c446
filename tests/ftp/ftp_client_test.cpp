/*
 * Runs FtpClient against a local test FtpServer and a SilentServer that accepts connections but
 * never answers. The tests cover address parsing, a binary store, list, retrieve, rename and
 * remove round trip, refusals after login, failed logins, dead hosts, rejected control characters,
 * and injected data-connection faults. Each test checks the result's failure kind and whether a
 * connection was made, then compares server.files() with what must remain. That list holds
 * wwwroot/TBImg/ver.ini from the start, so it appears in every expected list.
 */
#include "ftp/ftp_client.h"

#include "qt_printers.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace mevo;
using mevotest::DataFault;
using mevotest::FtpServer;
using mevotest::FtpServerOptions;
using mevotest::TempDir;
using std::chrono::seconds;

// Two-second connect and stall limits keep the timeout cases short; the 10 s timing bounds below
// rely on them.
FtpOptions quickOptions() {
    FtpOptions options;
    options.connectTimeout = seconds(2);
    options.stallTimeout = seconds(2);
    return options;
}

// Builds a client from the server's own address and login. Options default to quickOptions, and
// the cancel test passes its own.
FtpClient clientFor(const FtpServer& server, FtpOptions options = quickOptions()) {
    return FtpClient({server.ftpAddress(), server.user(), server.password()}, std::move(options));
}

// Bytes a text-mode transfer would change: bare LF, CR LF, NUL and high bytes.
QByteArray binarySample() {
    // sizeof bytes - 1 drops only the literal's terminating NUL. The embedded NUL is kept because
    // the QByteArray is built from a pointer and a length.
    static const char bytes[] = "\xFF\xD8line\nbreak\r\nnul\0end\x80\x0D";
    return QByteArray(bytes, sizeof bytes - 1).repeated(100);
}

QByteArray largeSample() {
    // 4 MiB is far more than the 256 KiB and 64 KiB fault offsets used below, so every injected
    // fault strikes mid-transfer.
    QByteArray bytes(4 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    return bytes;
}

// Accepted addresses may omit the scheme or use any case in the scheme and host, and the host
// comes back lowercased. A path is dropped, outer spaces are trimmed, the port defaults to 21, an
// IPv6 literal keeps its brackets, and a non-ASCII host becomes its ACE form. Refused addresses
// are empty input, a missing host, other schemes, a port beyond 65535 and line breaks in the host.
TEST(ParseFtpAddress, HostAndPort) {
    struct Case {
        const char* address;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"ftp://example.com", "example.com", 21},
        {"ftp://example.com:2121", "example.com", 2121},
        {"FTP://Example.COM/pics/", "example.com", 21},
        {"example.com:99", "example.com", 99},
        {"  ftp://127.0.0.1:2121  ", "127.0.0.1", 2121},
        {"ftp://[::1]:990", "[::1]", 990},
        {"ftp://bücher.example", "xn--bcher-kva.example", 21},
    };
    for (const Case& c : cases) {
        const FtpEndpoint endpoint = parseFtpAddress(QString::fromUtf8(c.address));
        // hostError is printed so a failing case shows why the host was rejected.
        EXPECT_TRUE(endpoint.valid()) << c.address << ": " << endpoint.hostError.toStdString();
        EXPECT_EQ(endpoint.host, QString::fromUtf8(c.host)) << c.address;
        EXPECT_EQ(endpoint.port, c.port) << c.address;
    }
    for (const char* bad : {"", "ftp://", "ftp:///pics", "http://example.com", "sftp://example.com",
                            "ftp://example.com:99999", "ftp://exa\r\nmple.com"}) {
        EXPECT_FALSE(parseFtpAddress(QString::fromUtf8(bad)).valid()) << bad;
    }
}

TEST(FtpClient, StoreListRetrieveRenameRemoveKeepEveryByteAndName) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    const QByteArray bytes = binarySample();
    const QString source = local.write("in.bin", bytes);
    const FtpClient client = clientFor(server);
    const QString folder = "wwwroot/RegUser/demo";
    // The name mixes a non-ASCII character, a space, '#', '?', '%' and ';type=a'. Every following
    // call must use it verbatim for the stored, listed and renamed file to match.
    const QString name = QString::fromUtf8("红 shoe #1?%;type=a.jpg");

    const FtpResult stored = client.store(source, folder + "/" + name);
    ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    EXPECT_TRUE(stored.connected);
    EXPECT_EQ(server.read(folder + "/" + name), bytes);
    // After a successful store the server holds only the target and ver.ini, so no temporary
    // upload file is left behind.
    EXPECT_EQ(server.files(), QStringList({folder + "/" + name, "wwwroot/TBImg/ver.ini"}));

    // The folder is given with leading and trailing slashes, and the listing must still hold bare
    // names, not paths.
    const FtpListing listing = client.listNames("/" + folder + "/");
    ASSERT_TRUE(listing.ok()) << listing.error.toStdString();
    EXPECT_EQ(listing.names, QStringList{name});

    const QString back = local.file("back.bin");
    ASSERT_TRUE(client.retrieve(folder + "/" + name, back).ok());
    QFile backFile(back);
    ASSERT_TRUE(backFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(backFile.readAll(), bytes);

    ASSERT_TRUE(client.rename(folder + "/" + name, "wwwroot/moved.jpg").ok());
    EXPECT_EQ(server.read("wwwroot/moved.jpg"), bytes);
    ASSERT_TRUE(client.remove("wwwroot/moved.jpg").ok());
    EXPECT_EQ(server.files(), QStringList{"wwwroot/TBImg/ver.ini"});
    // The folder emptied by the rename and remove gives no names.
    EXPECT_TRUE(client.listNames(folder).names.isEmpty());
}

TEST(FtpClient, ListingOfTheLoginFolderAndOfAFolderWithSeveralEntries) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    // Empty files are created straight in the server's directory, bypassing the client.
    for (const char* n : {"a.jpg", "b c.jpg", "d.png"})
        QFile(server.file(QString("wwwroot/RegUser/demo/") + n)).open(QIODevice::WriteOnly);
    const FtpClient client = clientFor(server);

    FtpListing listing = client.listNames("wwwroot/RegUser/demo");
    ASSERT_TRUE(listing.ok()) << listing.error.toStdString();
    listing.names.sort();
    EXPECT_EQ(listing.names, QStringList({"a.jpg", "b c.jpg", "d.png"}));
    // An empty path lists the login folder, whose only entry is wwwroot.
    EXPECT_EQ(client.listNames({}).names, QStringList{"wwwroot"});
}

TEST(FtpClient, RefusalsAfterTheLoginSayTheConnectionWasMade) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    const QString source = local.write("in.jpg", "data");
    const FtpClient client = clientFor(server);

    const FtpResult intoMissingFolder = client.store(source, "wwwroot/nowhere/x.jpg");
    const FtpResult missingFile = client.retrieve("wwwroot/TBImg/setup.rar", local.file("setup.rar"));
    const FtpResult deleteMissing = client.remove("wwwroot/none.jpg");
    const FtpListing listMissing = client.listNames("wwwroot/nowhere");
    // The listing is converted to FtpResult so the same checks cover all four refusals. Each must
    // be Refused and connected, with a message and the server's 550 or 450 reply.
    for (const FtpResult& r : {intoMissingFolder, missingFile, deleteMissing, FtpResult(listMissing)}) {
        EXPECT_EQ(r.failure, FtpFailure::Refused) << r.error.toStdString();
        EXPECT_TRUE(r.connected);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.reply.startsWith("550") || r.reply.startsWith("450")) << r.reply.toStdString();
    }
    // The refused download must not create the local file.
    EXPECT_FALSE(QFile::exists(local.file("setup.rar")));
    EXPECT_EQ(server.files(), QStringList{"wwwroot/TBImg/ver.ini"});
}

TEST(FtpClient, ReadOnlyUserCannotStoreAndLeavesNothing) {
    FtpServerOptions options;
    // A user with only this permission string logs in, but its store is refused after login and
    // nothing is written.
    options.users = {{"reader", "r3ad-only", {}, "elr"}};
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    const FtpResult r = clientFor(server).store(local.write("in.jpg", "data"), "wwwroot/RegUser/demo/x.jpg");
    EXPECT_EQ(r.failure, FtpFailure::Refused);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(server.files(), QStringList{"wwwroot/TBImg/ver.ini"});
}

// Four addresses each fail before login: the real server with a wrong password, a loopback port
// with no listener, a server that never speaks, and a name under .invalid. Each must be a Connect
// failure, not connected, ended within 10 s, and free of the password in both error and reply.
TEST(FtpClient, WrongPasswordAndDeadServersAreConnectFailuresWithoutThePassword) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    mevotest::SilentServer silent;
    TempDir local;
    const QString source = local.write("in.jpg", "data");
    const QString secret = "Wr0ng-Secret";
    const QString addresses[] = {server.ftpAddress(),
                                 QString("ftp://127.0.0.1:%1").arg(mevotest::unusedLoopbackPort()),
                                 silent.ftpAddress(), "ftp://no-such-host.invalid"};
    for (const QString& address : addresses) {
        QElapsedTimer timer;
        timer.start();
        const FtpResult r =
            FtpClient({address, server.user(), secret}, quickOptions()).store(source, "x.jpg");
        EXPECT_EQ(r.failure, FtpFailure::Connect) << address.toStdString() << ": " << r.error.toStdString();
        EXPECT_FALSE(r.connected) << address.toStdString();
        EXPECT_FALSE(r.error.contains(secret)) << r.error.toStdString();
        EXPECT_FALSE(r.reply.contains(secret));
        // Limits of 2 s: a silent server is given up within a few seconds, not minutes.
        EXPECT_LT(timer.elapsed(), 10000) << address.toStdString();
    }
    // The silent server must have been reached, so its case exercised the timeout rather than a
    // refused connection.
    EXPECT_TRUE(silent.contacted());
    EXPECT_EQ(server.files(), QStringList{"wwwroot/TBImg/ver.ini"});
    const FtpResult refused =
        FtpClient({server.ftpAddress(), server.user(), secret}, quickOptions()).remove("x");
    // Even though the login failed, the server's 530 reply is kept in reply.
    EXPECT_TRUE(refused.reply.startsWith("530")) << refused.reply.toStdString();
}

// CR, LF or NUL in any path must give BadRequest for every operation, without contact and within a
// second. The same characters in the user or password give a Connect failure instead.
TEST(FtpClient, LineBreaksAndNulAreRefusedBeforeAnythingIsSent) {
    mevotest::SilentServer silent;
    TempDir local;
    const QString source = local.write("in.jpg", "data");
    const FtpClient client({silent.ftpAddress(), "user", "password"}, quickOptions());
    // The explicit length 6 keeps the embedded NUL in the string.
    for (const QString& bad : {QString("x.jpg\r\nDELE ver.ini"), QString("dir\n/x.jpg"),
                               QString::fromUtf8("x\0.jpg", 6), QString("x.jpg\r")}) {
        // Percent-encoding makes the control characters visible in failure messages.
        const std::string trace = bad.toUtf8().toPercentEncoding().toStdString();
        QElapsedTimer timer;
        timer.start();
        const FtpResult results[] = {client.store(source, bad),        client.retrieve(bad, local.file("o")),
                                     FtpResult(client.listNames(bad)), client.remove(bad),
                                     client.rename(bad, "ok.jpg"),     client.rename("ok.jpg", bad)};
        for (const FtpResult& r : results) {
            EXPECT_EQ(r.failure, FtpFailure::BadRequest) << trace;
            EXPECT_FALSE(r.connected) << trace;
        }
        EXPECT_LT(timer.elapsed(), 1000) << trace;
    }
    const std::pair<QString, QString> logins[] = {{"user\r\nDELE x", "password"}, {"user", "pass\nword"}};
    for (const auto& [user, password] : logins) {
        const FtpResult r = FtpClient({silent.ftpAddress(), user, password}, quickOptions()).remove("x.jpg");
        EXPECT_EQ(r.failure, FtpFailure::Connect);
        EXPECT_FALSE(r.connected);
    }
    // The silent server was never contacted, which shows each rejection happened before any
    // connection.
    EXPECT_FALSE(silent.contacted());
    EXPECT_FALSE(QFile::exists(local.file("o")));
}

TEST(FtpClient, BrokenUploadLeavesThePreviousFileAndNoTemporaryOne) {
    FtpServerOptions options;
    // The server breaks the data connection after 256 KiB of the 4 MiB upload.
    options.fault = {DataFault::Break, 256 * 1024};
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    const QString target = "wwwroot/RegUser/demo/shoe.jpg";
    QFile previous(server.file(target));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("the earlier picture");
    previous.close();

    const FtpResult r = clientFor(server).store(local.write("big.jpg", largeSample()), target);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.connected);
    EXPECT_TRUE(r.failure == FtpFailure::Broken || r.failure == FtpFailure::Refused)
        << int(r.failure) << " " << r.error.toStdString();
    // The earlier file keeps its content and no other file appears, so the broken upload replaced
    // nothing and left no temporary file.
    EXPECT_EQ(server.read(target), QByteArray("the earlier picture"));
    EXPECT_EQ(server.files(), QStringList({target, "wwwroot/TBImg/ver.ini"}));
}

// A data connection that stops moving mid-transfer is a broken transfer, not a silent server;
// what it left is deleted by the next upload on the login (the server may not answer now).
TEST(FtpClient, StalledUploadIsBrokenAndCancelAbortsAtOnce) {
    FtpServerOptions options;
    // The data connection stops moving after 256 KiB. With the 2 s stall limit the store must end
    // as Broken within 10 s while still connected.
    options.fault = {DataFault::Stall, 256 * 1024};
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    const QString source = local.write("big.jpg", largeSample());

    QElapsedTimer timer;
    timer.start();
    const FtpResult stalled = clientFor(server).store(source, "wwwroot/RegUser/demo/a.jpg");
    EXPECT_EQ(stalled.failure, FtpFailure::Broken) << stalled.error.toStdString();
    EXPECT_TRUE(stalled.connected);
    EXPECT_LT(timer.elapsed(), 10000);

    // With the stall limit far away, only the cancel request can end the transfer.
    FtpOptions patient;
    // With a 60 s stall limit only the cancel request can end the transfer in time.
    patient.stallTimeout = seconds(60);
    QElapsedTimer sinceStart;
    sinceStart.start();
    // cancelRequested returns true once 500 ms have passed, so the store must end as Cancelled
    // within 5 s.
    patient.cancelRequested = [&sinceStart] { return sinceStart.elapsed() > 500; };
    timer.restart();
    const FtpResult cancelled = clientFor(server, patient).store(source, "wwwroot/RegUser/demo/b.jpg");
    EXPECT_EQ(cancelled.failure, FtpFailure::Cancelled) << cancelled.error.toStdString();
    EXPECT_LT(timer.elapsed(), 5000);
    // A cancelled store leaves neither the target nor its .part name.
    EXPECT_FALSE(server.files().contains("wwwroot/RegUser/demo/b.jpg"));
    EXPECT_FALSE(server.files().contains("wwwroot/RegUser/demo/b.jpg.part"));
    // The next upload on the login cleans up after the stalled one.
    const FtpResult small =
        clientFor(server).store(local.write("s.jpg", "tiny"), "wwwroot/RegUser/demo/s.jpg");
    ASSERT_TRUE(small.ok()) << small.error.toStdString();
    // The a.jpg.part left by the stalled upload is gone after the next successful store on the
    // same login.
    EXPECT_FALSE(server.files().contains("wwwroot/RegUser/demo/a.jpg.part"));
}

// A server that took the whole file and then stopped answering could not be asked to delete
// the temporary file: the next upload on the same login deletes it first.
TEST(FtpClient, ATemporaryFileLeftBySilenceGoesWithTheNextUpload) {
    FtpServerOptions options;
    options.fault = {DataFault::MuteOnce, 0};
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TempDir local;
    const QString source = local.write("small.jpg", QByteArray(64 * 1024, 's'));
    const FtpResult silent = clientFor(server).store(source, "wwwroot/RegUser/demo/a.jpg");
    // The whole file went; whether the silence reads as a broken transfer or as a silent
    // server depends on when the watchdog saw it.
    EXPECT_TRUE(silent.failure == FtpFailure::TimedOut || silent.failure == FtpFailure::Broken)
        << silent.error.toStdString();
    // The .part file remaining after the silent reply shows the upload was written under a
    // temporary name first.
    EXPECT_TRUE(server.files().contains("wwwroot/RegUser/demo/a.jpg.part"));

    const FtpResult next = clientFor(server).store(source, "wwwroot/RegUser/demo/b.jpg");
    ASSERT_TRUE(next.ok()) << next.error.toStdString();
    // Only b.jpg and ver.ini remain: the old a.jpg.part was removed and b.jpg's own temporary name
    // was renamed into place.
    EXPECT_EQ(server.files(), QStringList({"wwwroot/RegUser/demo/b.jpg", "wwwroot/TBImg/ver.ini"}));
}

TEST(FtpClient, BrokenDownloadKeepsTheLocalFile) {
    FtpServerOptions options;
    // The data connection breaks after 64 KiB of the 4 MiB download.
    options.fault = {DataFault::Break, 64 * 1024};
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    QFile remote(server.file("wwwroot/TBImg/setup.rar"));
    ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
    remote.write(largeSample());
    remote.close();
    TempDir local;
    const QString target = local.write("Mevo.rar", "old archive");

    const FtpResult r = clientFor(server).retrieve("wwwroot/TBImg/setup.rar", target);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.connected);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // A broken download leaves the existing local file with its old content.
    EXPECT_EQ(kept.readAll(), QByteArray("old archive"));
    // QDir::Hidden is included so a hidden partial file would also be caught; only the original
    // file may be there.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Mevo.rar"});
}

} // namespace
