#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace mevo {

// The text watermark: what it says, its size in points, its colour as 0x00BBGGRR
// (red in the low byte) and its font face.
struct TextMarkRecord {
    QString Text;
    int Size = 0;
    std::int32_t Color = 0;
    QString Font;
};

// Everything more than one window of the main program needs. One instance lives from
// start to end; it starts zeroed and the main window's load step fills it. Fields are read
// at the moment of use, so a change made by a dialog during a run applies to the pictures
// that follow it. Sixteen-bit values of the original layout are plain ints here.
struct AppState {
    // Folders, names and the chooser
    QString BrowseDir;
    QString OutputDir;
    QString NamePrefix;
    QString CurrentImagePath;
    int ChooserPurpose = 0; // 0 choose a folder, 1 picture files to add, 2 the watermark picture
    int ViewerSource = 0;   // 0 browse the listed pictures, 1 show the processed preview

    // Watermarks and effects
    TextMarkRecord TextMarkStyle;
    QString MarkImagePath;
    QString BorderImagePath;
    double TextMarkX = 0, TextMarkY = 0;   // fractions of the picture's width and height
    double ImageMarkX = 0, ImageMarkY = 0; // likewise for the picture watermark
    bool DragTarget = false;               // false: the handle moves the text, true: the picture
    std::int32_t BlurAmount = 0;
    std::int32_t AdjustAmount = 0;
    int ColorMode = 0;  // 0 and 1 none, 2.. an adjustment
    int RotateMode = 0; // 0 none, 2 cw, 3 ccw, 4 half turn, 5 horizontal mirror, 6 vertical mirror

    // Options; the five switches are 1 on, 0 off, and any non-zero value reads as on
    std::uint8_t iJPGQ = 0;
    int iSlideTime = 0;
    int bAutoODir = 0;
    int bAutoURL = 0;
    int bShowURL = 0;
    int bShowURLPic = 0;
    int bSaveErr = 0;

    // Upload target
    QString FtpName;
    QString FtpUser;
    QString FtpPSW;
    QString WebRootDir;
    QString UploadFolder;
    QString HttpBase;
    QString HostedAccount;

    // Run bookkeeping. The addresses are a growable list: a run records every upload,
    // however many there are.
    bool HadErrors = false;
    QString ErrorLogText;
    QStringList UploadedUrls;
    int UploadedCount = 0;
};

// Records one error line of a stage: sets HadErrors and appends the line (which ends in CR LF).
inline void recordError(AppState& state, const QString& line) {
    state.HadErrors = true;
    state.ErrorLogText += line;
}

} // namespace mevo
