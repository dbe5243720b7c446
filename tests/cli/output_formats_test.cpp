// mevobatch-cli writing WebP and PNG with a size cap, kept metadata and colour profiles, on
// real files, read back by dwebp, Pillow and ExifTool; and a WebP uploaded to a real FTP
// server and listed on the address page.

#include "cli_fixture.h"
#include "engine/encoders.h"
#include "support/ftp_server.h"
#include "support/profiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

// A product photo: colour fields, soft edges and a little sensor noise.
QImage productPhoto(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same pixels, and so the same encoded sizes, on every run.
    QRandomGenerator random(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // bounded(12) yields 0 to 11, so the noise ranges from -6 to 5.
            const int noise = int(random.bounded(12)) - 6;
            // Integer ellipse test: dividing the horizontal term by 4 makes it twice as wide as
            // tall; for 1600x1200 a pixel is inside within 400 rows and 800 columns of the centre.
            const bool shoe = (x - width / 2) * (x - width / 2) / 4 + (y - height / 2) * (y - height / 2) <
                              height * height / 9;
            // Inside, red fades downward (200 at the top, about 141 at row 1199) and green grows
            // to the right (40 to about 71), so the encoder sees gradients; outside is near-white
            // noise.
            img.setPixel(x, y,
                         shoe ? qRgb(std::clamp(200 + noise - y / 20, 0, 255), 40 + noise + x / 50, 50)
                              : qRgb(std::clamp(230 + noise, 0, 255), std::clamp(228 + noise, 0, 255),
                                     std::clamp(220 + noise, 0, 255)));
        }
    return img;
}

QJsonObject exifTool(const QString& path) {
    QProcess p;
    // -j gives JSON, -G1 prefixes each tag with its group such as IFD0 or GPS, and -n gives raw
    // numbers, so the latitude can be compared as a double.
    p.start(QStandardPaths::findExecutable(QStringLiteral("exiftool")),
            {QStringLiteral("-j"), QStringLiteral("-G1"), QStringLiteral("-n"), path});
    EXPECT_TRUE(p.waitForFinished(60000));
    // ExifTool prints an array with one object per file; if it prints nothing, at(0) is undefined
    // and the empty object makes the later checks fail rather than crash.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array().at(0).toObject();
}

// Pillow's format, size and mode of each file, one line each.
QStringList pillow(const QStringList& paths) {
    QProcess p;
    // The inline script prints one line per path, in the order given; im.load() decodes all pixel
    // data, so a truncated file makes Pillow raise and the exit code turns nonzero.
    p.start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral("-c"),
                    QStringLiteral("import sys\nfrom PIL import Image\nfor f in sys.argv[1:]:\n"
                                   "    im = Image.open(f); im.load(); print(im.format, im.width, im.height, "
                                   "im.mode)\n")} +
            paths);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class CliFormatsTest : public CliTest {
protected:
    QString pics;

    void SetUp() override {
        CliTest::SetUp();
        for (const char* needed : {"exiftool", "dwebp"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(needed)).isEmpty())
                GTEST_SKIP() << "no " << needed << " (scripts/install-deps installs it)";
        // Sources are kept in their own folder because run() hands the whole folder to the CLI.
        pics = dir.mkdir(QStringLiteral("pics"));
        // A phone photo with the capture date, the author and where it was taken.
        const QString phone =
            dir.write(QStringLiteral("pics/phone.jpg"), mevo::encodeJpeg(productPhoto(1600, 1200), 95));
        QProcess tag;
        // -overwrite_original writes the tags in place without a backup copy, which would
        // otherwise sit in pics and be processed as a third picture.
        tag.start(QStandardPaths::findExecutable(QStringLiteral("exiftool")),
                  {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                   QStringLiteral("-DateTimeOriginal=2024:03:02 10:11:12"),
                   QStringLiteral("-Artist=Zhang San"), QStringLiteral("-Copyright=Zhang San's shop"),
                   QStringLiteral("-GPSLatitude=22.5431"), QStringLiteral("-GPSLatitudeRef=N"),
                   QStringLiteral("-GPSLongitude=114.0579"), QStringLiteral("-GPSLongitudeRef=E"), phone});
        ASSERT_TRUE(tag.waitForFinished(60000));
        ASSERT_EQ(tag.exitCode(), 0) << tag.readAllStandardError().toStdString();
        // A photo in Adobe RGB.
        dir.write(QStringLiteral("pics/adobe.jpg"),
                  mevo::encodeJpeg(productPhoto(1200, 900), 95, mevotest::adobeRgbProfile()));
    }

    // Each call writes to its own folder under the fixture; --source-names keeps the source names
    // on outputs, and -W 1000 brings both 1600x1200 and 1200x900 to 1000x750.
    QString run(const QStringList& flags, const QString& folder) {
        const QString out = dir.file(folder);
        const CliResult r =
            cli(QStringList{QStringLiteral("--quiet"), QStringLiteral("--source-names"), QStringLiteral("-W"),
                            QStringLiteral("1000"), QStringLiteral("-o"), out} +
                flags + QStringList{pics});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // A run that succeeds must also leave no error log behind.
        EXPECT_FALSE(QFile::exists(out + QStringLiteral("/ErrorLog.txt")));
        return out;
    }
};

TEST_F(CliFormatsTest, WebpAndPngWithACapMetadataAndColour) {
    const QString uncapped = run({QStringLiteral("-f"), QStringLiteral("webp")}, QStringLiteral("webp-free"));
    // The uncapped size of the noisier, larger photo is the baseline; if it were already under 40
    // KiB, the capped run would prove nothing.
    const qint64 freeSize = QFileInfo(uncapped + QStringLiteral("/phone.webp")).size();
    const int capKb = 40;
    ASSERT_GT(freeSize, capKb * 1024) << "the cap has work to do";

    const QString webp = run({QStringLiteral("-f"), QStringLiteral("webp"), QStringLiteral("--max-kb"),
                              QString::number(capKb), QStringLiteral("--keep-metadata")},
                             QStringLiteral("webp"));
    const QString png =
        run({QStringLiteral("--format"), QStringLiteral("png"), QStringLiteral("--keep-metadata=gps")},
            QStringLiteral("png"));
    // Exactly two files per folder means no temporary or extra output was left.
    EXPECT_EQ(QDir(webp).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("adobe.webp"), QStringLiteral("phone.webp")}));
    EXPECT_EQ(QDir(png).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("adobe.png"), QStringLiteral("phone.png")}));

    for (const QString& name : {QStringLiteral("adobe.webp"), QStringLiteral("phone.webp")}) {
        const QString path = webp + QLatin1Char('/') + name;
        EXPECT_LE(QFileInfo(path).size(), capKb * 1024) << name.toStdString();
        QProcess dwebp;
        // dwebp decodes to PAM at one scratch path that each pass overwrites; only its exit code
        // matters.
        dwebp.start(QStandardPaths::findExecutable(QStringLiteral("dwebp")),
                    {path, QStringLiteral("-quiet"), QStringLiteral("-pam"), QStringLiteral("-o"),
                     dir.file(QStringLiteral("x.pam"))});
        ASSERT_TRUE(dwebp.waitForFinished(60000));
        EXPECT_EQ(dwebp.exitCode(), 0) << name.toStdString() << dwebp.readAllStandardError().toStdString();
    }
    // Pillow's fully decoded format, size and mode confirm the resize and that no alpha or palette
    // mode slipped in.
    EXPECT_EQ(pillow({webp + QStringLiteral("/adobe.webp"), webp + QStringLiteral("/phone.webp"),
                      png + QStringLiteral("/adobe.png"), png + QStringLiteral("/phone.png")}),
              QStringList({QStringLiteral("WEBP 1000 750 RGB"), QStringLiteral("WEBP 1000 750 RGB"),
                           QStringLiteral("PNG 1000 750 RGB"), QStringLiteral("PNG 1000 750 RGB")}));

    // Kept without the position in the WebP, with it in the PNG (=gps).
    const QJsonObject webpTags = exifTool(webp + QStringLiteral("/phone.webp"));
    EXPECT_EQ(webpTags.value(QStringLiteral("ExifIFD:DateTimeOriginal")).toString(), "2024:03:02 10:11:12");
    EXPECT_EQ(webpTags.value(QStringLiteral("IFD0:Artist")).toString(), "Zhang San");
    EXPECT_EQ(webpTags.value(QStringLiteral("IFD0:Copyright")).toString(), "Zhang San's shop");
    EXPECT_FALSE(webpTags.contains(QStringLiteral("GPS:GPSLatitude")));
    const QJsonObject pngTags = exifTool(png + QStringLiteral("/phone.png"));
    EXPECT_EQ(pngTags.value(QStringLiteral("IFD0:Artist")).toString(), "Zhang San");
    // -n makes the latitude a plain number, so it is compared to the set value within 1e-4.
    EXPECT_NEAR(pngTags.value(QStringLiteral("GPS:GPSLatitude")).toDouble(), 22.5431, 1e-4);
    // The Adobe RGB photo was converted and says it is sRGB now; the other carries no profile.
    for (const QString& path : {webp + QStringLiteral("/adobe.webp"), png + QStringLiteral("/adobe.png")})
        EXPECT_EQ(exifTool(path).value(QStringLiteral("ICC_Profile:ProfileDescription")).toString(),
                  "sRGB IEC61966-2.1")
            << path.toStdString();
    EXPECT_FALSE(webpTags.contains(QStringLiteral("ICC_Profile:ProfileDescription")));
}

// A cap no picture can meet: every picture is still written, at the floor, and the log
// names each with its size.
TEST_F(CliFormatsTest, AnImpossibleCapWritesAtTheFloorAndSaysSo) {
    const QString out = dir.file(QStringLiteral("tight"));
    // No -f here, and the outputs come out as .jpg; a 1 KB cap with a quality floor of 50 cannot
    // be met by either photo.
    const CliResult r = cli({QStringLiteral("--quiet"), QStringLiteral("--source-names"),
                             QStringLiteral("-o"), out, QStringLiteral("--max-kb"), QStringLiteral("1"),
                             QStringLiteral("--min-quality"), QStringLiteral("50"), pics});
    // An unmet cap still writes every picture but counts as an error, so the exit code is 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name),
              QStringList({QStringLiteral("adobe.jpg"), QStringLiteral("phone.jpg")}));
    const QString log = QString::fromUtf8(readAll(out + QStringLiteral("/ErrorLog.txt")));
    for (const QString& name : {QStringLiteral("adobe.jpg"), QStringLiteral("phone.jpg")}) {
        const qint64 size = QFileInfo(out + QLatin1Char('/') + name).size();
        // Each log line names the source path and the saved size in KB with one decimal, taken
        // from the file on disk; a 52,736-byte file reads 51.5, and lines end in CRLF.
        EXPECT_TRUE(log.contains(
            pics + QLatin1Char('/') + name +
            QStringLiteral("在压缩图片时发生错误:质量降到 50 时文件仍有 %1 KB,超过了 1 KB 的上限,"
                           "已按质量 50 保存。\r\n")
                .arg(QString::number(double(size) / 1024.0, 'f', 1))))
            << log.toStdString();
    }
}

class CliFormatsUploadTest : public CliTest {
protected:
    // A local FTP server owned by the fixture; its address, account folder, HTTP base and stored
    // files are read back through it.
    mevotest::FtpServer server;
};

// The address page and the upload take a WebP as they take a JPG.
TEST_F(CliFormatsUploadTest, AWebpIsUploadedAndListed) {
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString pics = dir.mkdir(QStringLiteral("pics"));
    // A PNG source shows the upload takes the converted WebP, not the source file.
    picture(QStringLiteral("pics/shoe.png"), productPhoto(800, 600));
    const QString out = dir.file(QStringLiteral("out"));
    const CliResult r =
        cli({QStringLiteral("-o"), out, QStringLiteral("-f"), QStringLiteral("webp"),
             QStringLiteral("--upload"), QStringLiteral("--ftp-url"), server.ftpAddress() + QLatin1Char('/'),
             QStringLiteral("--ftp-user"), server.user(), QStringLiteral("--ftp-dir"),
             QStringLiteral("wwwroot/") + server.accountFolder() + QLatin1Char('/'),
             QStringLiteral("--http-base"), server.httpBase() + QStringLiteral("/RegUser"), pics},
            {QStringLiteral("MEVOBATCH_FTP_PASSWORD=") + server.password()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Without --source-names the local name is R8P_0000.webp; on the server it is stored with a
    // prefix, so exactly one file ending in that name must exist.
    const QStringList stored = server.files().filter(QStringLiteral("_R8P_0000.webp"));
    ASSERT_EQ(stored.size(), 1) << server.files().join(QLatin1Char(' ')).toStdString();
    const QByteArray local = readAll(out + QStringLiteral("/R8P_0000.webp"));
    // "RIFF" opens a WebP container, so the output really is WebP before it is compared with the
    // upload.
    ASSERT_TRUE(local.startsWith("RIFF"));
    // The server's copy must match the local file byte for byte.
    EXPECT_EQ(server.read(stored[0]), local);
    const QString address =
        server.httpBase() + QStringLiteral("/RegUser/demo/") + QFileInfo(stored[0]).fileName();
    const QString page = QString::fromUtf8(readAll(out + QStringLiteral("/PicURL.htm")));
    // The page lists each picture as a CRLF-terminated img line pointing at the HTTP address of
    // the stored file.
    EXPECT_TRUE(page.contains(QStringLiteral("<br><img src=") + address + QStringLiteral("></img><br>\r\n")))
        << page.toStdString();
    // Fetching that address over HTTP must return the same bytes, so the listed address serves the
    // uploaded picture.
    EXPECT_EQ(mevotest::httpGet(address).body, local);
}

} // namespace
