/*
 * Rules the window applies around a run: whether it may start, whether to offer to minimise, and
 * the progress caption. The start checks return at the first failure, so the user hears of one
 * problem at a time.
 */
#include "batch/run_rules.h"

namespace mevo {

namespace {
constexpr int kMostPicturesWithoutQuestion = 100;
const QString kZero = QStringLiteral("0");
const QString kBareFtpScheme = QStringLiteral("ftp://");
const QString kProgressPrefix = QStringLiteral("进度:");
} // namespace

StartCheck checkBeforeRun(int pictureCount, const QString& widthText, const QString& heightText,
                          const QString& outputDir, bool uploadOn, const QString& ftpName) {
    // A negative count is refused like an empty list.
    if (pictureCount <= 0)
        return {StartRefusal::EmptyList, kNoPictures};
    if (heightText == kZero && widthText == kZero)
        return {StartRefusal::BothSizesZero, kBothSizesZero};
    if (outputDir.isEmpty())
        return {StartRefusal::NoOutputFolder, kNoOutputFolder};
    // An address that is just the scheme, with no host, counts as none.
    if (uploadOn && (ftpName.isEmpty() || ftpName == kBareFtpScheme))
        return {StartRefusal::NoUploadAddress, kNoUploadAddress};
    return {};
}

bool shouldOfferMinimise(int pictureCount, bool uploadOn) {
    // Exactly 100 pictures does not ask; 101 does.
    return pictureCount > kMostPicturesWithoutQuestion || uploadOn;
}

QString progressCaption(int done, int count) {
    return kProgressPrefix + QString::number(done) + QLatin1Char('/') + QString::number(count);
}

} // namespace mevo
