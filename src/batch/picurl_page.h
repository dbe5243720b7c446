#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mevo {

// One recorded upload of a run: its web address and the caption of the picture it came from.
struct UploadedPicture {
    QString url;
    QString caption;
};

inline const QString kPicUrlPageName = QStringLiteral("PicURL.htm");
QString picUrlPagePath(const QString& outputDir);

// The lines of PicURL.htm, without line ends: the hint, then per upload the picture (when
// showPicture), the address (when showAddress) and always the caption. Captions go in as
// typed, markup included: sellers paste the page into shop editors. An address goes in
// unquoted with the characters that would end the attribute or open a tag (blanks,
// quotes, "<", ">", "`") percent-encoded, so a file name cannot add markup to the page.
QStringList picUrlPageLines(const QList<UploadedPicture>& uploads, bool showAddress, bool showPicture);

// Writes PicURL.htm into the output folder (replacing it): UTF-8 with a byte-order mark,
// which is what makes browsers read a page without a character-set declaration as UTF-8,
// and CR LF after every line. Returns false when the page could not be written (it is then
// left as it was).
bool funCreateHtm(const QString& outputDir, const QList<UploadedPicture>& uploads, bool showAddress,
                  bool showPicture);

} // namespace mevo
