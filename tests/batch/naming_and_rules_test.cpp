/*
 * Tests the batch naming and start-up helpers, comparing each result with a literal expected
 * value. OutputName builds a file name from a padded number and prefix, or from the source's own
 * name. OutputPath joins that name to a folder. The folder label shortens long paths.
 * checkBeforeRun, shouldOfferMinimise and progressCaption decide whether a run may start and what
 * the user is shown. The tests share no state, so their order does not matter.
 */
#include "batch/output_name.h"
#include "batch/run_rules.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

namespace {

using namespace mevo;

// With renaming on, the index is padded to four digits but wider numbers such as 10000 keep every
// digit, and the prefix may be empty. The extension is the chosen format's, in lower case,
// whatever the source's was. With renaming off, the name is the source's file name up to its last
// dot, so "photo.1.PNG" gives "photo.1.jpg". A name with no dot, such as "scanjpg" or "noext"
// under a dotted folder, is kept whole.
TEST(OutputName, NamesFromPrefixOrSource) {
    const struct {
        int index;
        const char* entry;
        bool renameOn;
        const char* prefix;
        OutputFormat format;
        const char* expected;
    } cases[] = {
        {0, "/p/a.jpg", true, "R8P_", OutputFormat::Jpg, "R8P_0000.jpg"},
        {1, "/p/b.png", true, "R8P_", OutputFormat::Jpg, "R8P_0001.jpg"},
        {2, "/p/c.gif", true, "R8P_", OutputFormat::Jpg, "R8P_0002.jpg"},
        {7, "/p/a.jpg", true, "R8P_", OutputFormat::Bmp, "R8P_0007.bmp"},
        {123, "/p/a.jpg", true, "R8P_", OutputFormat::Jpg, "R8P_0123.jpg"},
        {10000, "/p/a.jpg", true, "R8P_", OutputFormat::Jpg, "R8P_10000.jpg"},
        {12345, "/p/a.jpg", true, "R8P_", OutputFormat::Jpg, "R8P_12345.jpg"},
        {0, "/p/a.jpg", true, "", OutputFormat::Jpg, "0000.jpg"},
        {1, "/p/a.jpg", true, "", OutputFormat::Jpg, "0001.jpg"},
        {3, "/p/商品 图.JPG", true, "店_", OutputFormat::Jpg, "店_0003.jpg"},
        {0, "/pics/photo.1.PNG", false, "R8P_", OutputFormat::Jpg, "photo.1.jpg"},
        {0, "/pics/a.jpg", false, "R8P_", OutputFormat::Jpg, "a.jpg"},
        {1, "/pics/a.png", false, "R8P_", OutputFormat::Jpg, "a.jpg"},
        {0, "/pics/a.GIF", false, "R8P_", OutputFormat::Bmp, "a.bmp"},
        {0, "/pics/scanjpg", false, "R8P_", OutputFormat::Jpg, "scanjpg.jpg"},
        {0, "/pics.d/noext", false, "R8P_", OutputFormat::Jpg, "noext.jpg"},
    };
    for (const auto& c : cases) {
        // The streamed entry and index identify the failing row, since every row runs in one loop.
        EXPECT_EQ(OutputName(c.index, QString::fromUtf8(c.entry), c.renameOn, QString::fromUtf8(c.prefix),
                             c.format),
                  QString::fromUtf8(c.expected))
            << c.entry << " at " << c.index;
    }
}

TEST(OutputName, FolderIsJoinedWithOneMoreSeparator) {
    EXPECT_EQ(OutputPath(QStringLiteral("/home/u/zp"), QStringLiteral("R8P_0000.jpg")),
              QStringLiteral("/home/u/zp/R8P_0000.jpg"));
    // A separator is added even when the folder already ends with one, so the root folder gives
    // "//a.jpg".
    EXPECT_EQ(OutputPath(QStringLiteral("/"), QStringLiteral("a.jpg")), QStringLiteral("//a.jpg"));
}

TEST(OutputName, FormatComesFromTheListText) {
    EXPECT_EQ(outputFormatFromText(QStringLiteral("JPG")), OutputFormat::Jpg);
    EXPECT_EQ(outputFormatFromText(QStringLiteral("BMP")), OutputFormat::Bmp);
    // The match is case-sensitive: lower-case "jpg" gives an empty optional, not Jpg.
    EXPECT_FALSE(outputFormatFromText(QStringLiteral("jpg")).has_value());
}

TEST(OutputFolderLabel, LongFoldersKeepHeadAndTail) {
    const QString of22 = QStringLiteral("/home/seller/pictures1"); // 22 characters
    ASSERT_EQ(of22.size(), 22);
    // At 22 characters the folder is shown whole after the "| 输出:" label.
    EXPECT_EQ(outputFolderLabel(of22), QStringLiteral("| 输出:") + of22);

    const QString of23 = QStringLiteral("/home/seller/pictures12");
    ASSERT_EQ(of23.size(), 23);
    // At 23 characters the display keeps the first 3 characters, then "...", then the last 17, so
    // it stays 3 + 3 + 17 = 23 long.
    EXPECT_EQ(outputFolderDisplay(of23), QStringLiteral("/ho...seller/pictures12"));
    EXPECT_EQ(outputFolderDisplay(of23).size(), 23);

    // UTF-16 units: each Chinese character counts one.
    const QString chinese = QStringLiteral("/家/卖家/图片/输出文件夹/二零零九年/八月的商品");
    // The same 3 and 17 split is counted in QChar units, not bytes.
    EXPECT_EQ(outputFolderDisplay(chinese), chinese.left(3) + QStringLiteral("...") + chinese.right(17));
}

TEST(RunChecks, FirstFailingCheckWins) {
    const QString dir = QStringLiteral("/out");
    const struct {
        int count;
        const char* w;
        const char* h;
        QString outputDir;
        bool upload;
        const char* ftp;
        StartRefusal refusal;
        QString message;
    } cases[] = {
        {0, "0", "0", QString(), true, "", StartRefusal::EmptyList, QStringLiteral("没有添加要处理的图片！")},
        {1, "0", "0", QString(), true, "", StartRefusal::BothSizesZero,
         QStringLiteral("图片尺寸不能同时为0！")},
        {1, "0", "300", dir, false, "", StartRefusal::None, QString()},
        {1, "00", "00", dir, false, "", StartRefusal::None, QString()},
        {1, "600", "0", QString(), true, "", StartRefusal::NoOutputFolder,
         QStringLiteral("请设置图片输出目录！")},
        {1, "600", "0", dir, true, "ftp://", StartRefusal::NoUploadAddress,
         QStringLiteral("网络参数还没设置或设置错误！")},
        {1, "600", "0", dir, true, "", StartRefusal::NoUploadAddress,
         QStringLiteral("网络参数还没设置或设置错误！")},
        {1, "600", "0", dir, true, "ftp://host", StartRefusal::None, QString()},
        {1, "600", "0", dir, false, "ftp://", StartRefusal::None, QString()},
    };
    for (const auto& c : cases) {
        // The QLatin1String views point into the row's string literals, which outlive the call.
        const StartCheck check = checkBeforeRun(c.count, QLatin1String(c.w), QLatin1String(c.h), c.outputDir,
                                                c.upload, QLatin1String(c.ftp));
        EXPECT_EQ(check.refusal, c.refusal) << c.count << " " << c.w << " " << c.h << " " << c.ftp;
        EXPECT_EQ(check.message, c.message);
    }
}

TEST(RunChecks, MinimiseQuestionFromOneHundredAndOnePicturesOrWithUpload) {
    // The question is offered above 100 pictures (100 gives false, 101 gives true), or for any
    // count when uploading.
    EXPECT_FALSE(shouldOfferMinimise(100, false));
    EXPECT_TRUE(shouldOfferMinimise(101, false));
    EXPECT_TRUE(shouldOfferMinimise(1, true));
    // The question text is compared verbatim, including its CRLF line break.
    EXPECT_EQ(kMinimiseQuestion, QStringLiteral("处理这些图片可能需要比较常的时间,为不干扰您的工作,"
                                                "软件将在最小化状态下运行。\r\n确认最小化吗？"));
}

TEST(RunChecks, ProgressCaption) {
    // The caption is "进度:" followed by done/total, with no padding.
    EXPECT_EQ(progressCaption(3, 20), QStringLiteral("进度:3/20"));
    EXPECT_EQ(progressCaption(20, 20), QStringLiteral("进度:20/20"));
}

} // namespace
