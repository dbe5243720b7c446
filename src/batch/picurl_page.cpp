/*
 * Builds PicURL.htm, the page that lists a run's uploaded pictures. picUrlPageLines puts the fixed
 * hint first and then, for each upload, an image tag, an address line and a caption. funCreateHtm
 * writes a UTF-8 byte-order mark, then each line followed by CR LF, and saves the result through
 * writeWholeFile.
 */
#include "batch/picurl_page.h"

#include "batch/output_files.h"

namespace mevo {

namespace {

const QString kHeader = QStringLiteral(
    "<font color=red>【Mevo网络图片使用指南】<br>下面这些图片已经传输到了网络空间。复制您需要的图片,"
    "直接粘贴到网站的编辑框里即可使用。<br>如果网站不支持直接粘贴,请选择插入图片,选择对应的图片地址即可。</"
    "font><br><hr><br>");
const QString kImageOpen = QStringLiteral("<br><img src=");
const QString kImageClose = QStringLiteral("></img><br>");
const QString kAddressOpen = QStringLiteral("【图片地址】 <font color=blue>");
const QString kAddressClose = QStringLiteral("</font><br>");
const QString kCaptionOpen = QStringLiteral("<font color=black>");
const QString kCaptionClose = QStringLiteral("</font><br><br>");

QString safeAddress(const QString& url) {
    QString out;
    out.reserve(url.size());
    for (const QChar c : url) {
        const char16_t u = c.unicode();
        // Each listed character becomes "%" followed by its code as two upper-case hex digits: a
        // blank gives "%20", and "<" gives "%3C".
        if (u <= 0x20 || u == 0x7F || u == u'"' || u == u'\'' || u == u'<' || u == u'>' || u == u'`')
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

QString picUrlPagePath(const QString& outputDir) {
    return outputDir + QLatin1Char('/') + kPicUrlPageName;
}

QStringList picUrlPageLines(const QList<UploadedPicture>& uploads, bool showAddress, bool showPicture) {
    QStringList lines{kHeader};
    for (const UploadedPicture& u : uploads) {
        // Encoded once per upload and reused for both the image source and the address line.
        const QString address = safeAddress(u.url);
        if (showPicture)
            lines << kImageOpen + address + kImageClose;
        if (showAddress)
            lines << kAddressOpen + address + kAddressClose;
        lines << kCaptionOpen + u.caption + kCaptionClose;
    }
    return lines;
}

bool funCreateHtm(const QString& outputDir, const QList<UploadedPicture>& uploads, bool showAddress,
                  bool showPicture) {
    const QStringList lines = picUrlPageLines(uploads, showAddress, showPicture);
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    // writeWholeFile's reason is dropped; only whether it was empty is returned.
    return writeWholeFile(picUrlPagePath(outputDir), bytes).isEmpty();
}

} // namespace mevo
