/*
 * Tests the page listing uploaded pictures and the error log. picUrlPageLines turns uploads and
 * two flags into HTML lines, and funCreateHtm writes those same lines to PicURL.htm. writeErrorLog
 * writes ErrorLog.txt, and saveErrorLine formats one entry of that log. The line tests compare
 * string lists; the file tests write into a fresh TempDir and compare the raw bytes.
 */
#include "batch/output_files.h"
#include "batch/picurl_page.h"
#include "qstring_print.h"
#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

// The fixed header is the first line of every page, even one with no uploads.
const QString kHeader = QStringLiteral("<font "
                                       "color=red>【Mevo网络图片使用指南】<br>"
                                       "下面这些图片已经传输到了网络空间。复制您需要的图片,直接粘贴到网站的"
                                       "编辑框里即可使用。<br>如果网站不支持直接粘贴,请选择插入图片,"
                                       "选择对应的图片地址即可。</font><br><hr><br>");

// An unopenable file yields an empty array, so a file that was never written fails any comparison
// with non-empty bytes.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PicUrlPage, LinesFollowTheTwoOptions) {
    const QList<UploadedPicture> uploads = {
        {QStringLiteral("http://h/RegUser/demo/091231235959_R8P_0000.jpg"), QStringLiteral("红色运动鞋")},
        {QStringLiteral("http://h/RegUser/demo/091231235959_R8P_0001.jpg"), QString()},
    };
    const QString image0 =
        QStringLiteral("<br><img src=http://h/RegUser/demo/091231235959_R8P_0000.jpg></img><br>");
    const QString address0 = QStringLiteral(
        "【图片地址】 <font color=blue>http://h/RegUser/demo/091231235959_R8P_0000.jpg</font><br>");
    const QString caption0 = QStringLiteral("<font color=black>红色运动鞋</font><br><br>");
    const QString image1 =
        QStringLiteral("<br><img src=http://h/RegUser/demo/091231235959_R8P_0001.jpg></img><br>");
    const QString address1 = QStringLiteral(
        "【图片地址】 <font color=blue>http://h/RegUser/demo/091231235959_R8P_0001.jpg</font><br>");
    const QString caption1 = QStringLiteral("<font color=black></font><br><br>");

    // Each upload gives an image line, then an address line, then a caption line. The first flag
    // controls the address line and the second the image line; the caption line is always written.
    // An empty caption still produces an empty font element.
    EXPECT_EQ(picUrlPageLines(uploads, true, true),
              (QStringList{kHeader, image0, address0, caption0, image1, address1, caption1}));
    EXPECT_EQ(picUrlPageLines(uploads, false, true),
              (QStringList{kHeader, image0, caption0, image1, caption1}));
    EXPECT_EQ(picUrlPageLines(uploads, true, false),
              (QStringList{kHeader, address0, caption0, address1, caption1}));
    EXPECT_EQ(picUrlPageLines(uploads, false, false), (QStringList{kHeader, caption0, caption1}));
    EXPECT_EQ(picUrlPageLines({}, true, true), QStringList{kHeader});
}

// In the address, the space, quote, < and > that could end the src attribute or open a tag are
// percent-encoded. The caption's own markup is passed through untouched.
TEST(PicUrlPage, CaptionsKeepTheirMarkupButAddressesCannotAddAny) {
    const QList<UploadedPicture> uploads = {
        {QStringLiteral("http://h/d/T_my shoe\"x onerror=alert(1)<b>.jpg"), QStringLiteral("<b>包邮</b>")},
    };
    const QStringList lines = picUrlPageLines(uploads, true, true);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(
        lines[1],
        QStringLiteral("<br><img src=http://h/d/T_my%20shoe%22x%20onerror=alert(1)%3Cb%3E.jpg></img><br>"));
    EXPECT_EQ(lines[3], QStringLiteral("<font color=black><b>包邮</b></font><br><br>"));
}

TEST(PicUrlPage, FileIsUtf8WithByteOrderMarkAndCrLf) {
    mevotest::TempDir dir;
    const QList<UploadedPicture> uploads = {{QStringLiteral("http://h/a.jpg"), QStringLiteral("说明")}};
    ASSERT_TRUE(funCreateHtm(dir.path(), uploads, true, false));
    // The file is a UTF-8 byte order mark followed by each page line and CRLF, built from the same
    // flags as the call above.
    QByteArray expected("\xEF\xBB\xBF");
    for (const QString& line : picUrlPageLines(uploads, true, false))
        expected += line.toUtf8() + "\r\n";
    EXPECT_EQ(readAll(dir.file(QStringLiteral("PicURL.htm"))), expected);

    // A folder that does not exist makes the call return false, and no file appears there, so the
    // folder is not created.
    EXPECT_FALSE(funCreateHtm(dir.file(QStringLiteral("missing")), uploads, true, true));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("missing/PicURL.htm"))));
}

TEST(ErrorLog, IsTheTextAndOneCrLf) {
    mevotest::TempDir dir;
    const QString text =
        QStringLiteral("在本次操作过程中产生下列错误,敬请检查相关图片:\r\n/p/a.png在保存时发生错误:.\r\n");
    // An empty return means success; on failure the text begins with the log file's path.
    EXPECT_TRUE(writeErrorLog(dir.path(), text).isEmpty());
    // The log is the given text plus one more CRLF, in UTF-8 with no byte order mark.
    EXPECT_EQ(readAll(dir.file(QStringLiteral("ErrorLog.txt"))), (text + QStringLiteral("\r\n")).toUtf8());

    const QString why = writeErrorLog(dir.file(QStringLiteral("gone")), text);
    EXPECT_TRUE(why.startsWith(dir.file(QStringLiteral("gone/ErrorLog.txt")))) << why.toStdString();
}

TEST(ErrorLog, SaveErrorLine) {
    // With an empty reason, the "在保存时发生错误:" text is followed directly by "." and CRLF.
    EXPECT_EQ(saveErrorLine(QStringLiteral("/pics/a.png"), QString()),
              QStringLiteral("/pics/a.png在保存时发生错误:.\r\n"));
}

} // namespace
