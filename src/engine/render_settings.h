#pragma once

#include <QString>
#include <cstdint>

namespace mevo {

// The text watermark as the text watermark dialog keeps it.
struct TextMarkStyle {
    QString Text;
    int Size = 9;            // points, converted to pixels at 96 dpi
    std::uint32_t Color = 0; // 0x00BBGGRR: red in the lowest byte
    QString Font;            // face name; a missing face falls back through fontconfig
};

// Positions of the watermark lists (index of cmbPos / cmbPosImg). Any other index,
// -1 ("nothing selected") included, is drawn like Custom.
enum MarkPosition : int {
    BottomRight = 0,
    BottomLeft = 1,
    TopLeft = 2,
    TopRight = 3,
    Centre = 4,
    Custom = 5,
};

// Everything the per-picture pipeline reads, copied from the controls and AppState at the
// moment of the call. A plain value: the batch hands one copy to each worker thread.
struct RenderSettings {
    // The texts of txtW and txtH as typed (a decimal fraction is rounded half to even).
    // The width wins: when it is not 0 the height text is ignored. The preview puts its
    // display width here (a decimal text such as "271.5" is fine). Read only while
    // chkResize is ticked; otherwise the picture keeps its own size.
    QString widthText = QStringLiteral("600");
    QString heightText = QStringLiteral("0");
    bool chkResize = true;

    // Colour adjustment: 0 (and 1) none, 2..11 the modes of the effect menu.
    int ColorMode = 0;
    // Strength of modes 2..8. Outside the 16-bit range the colour stage is skipped.
    std::int32_t AdjustAmount = 0;
    // Box blur radius; 0 = no blur. Limited to 1..500 when it is not 0.
    std::int32_t BlurAmount = 0;
    // 0 none; 2 quarter turn clockwise; 3 counter-clockwise; 4 half turn;
    // 5 "水平镜像" rows reversed (top and bottom change places); 6 "垂直镜像" columns reversed.
    int RotateMode = 0;

    int textPosition = BottomRight;  // selected index of cmbPos, -1 when none
    int imagePosition = BottomRight; // selected index of cmbPosImg, -1 when none

    // Full path of the border frame, stretched over the whole picture; empty or "无边框" = none.
    QString BorderImagePath;
    // Full path of the picture watermark, drawn at its own pixel size; empty = none.
    QString MarkImagePath;
    bool chkInfoImg = false; // "图片水印" ticked
    bool chkInfoTxt = false; // "文字水印" ticked
    TextMarkStyle textMarkStyle;

    // Custom places (position 5) as fractions of the picture's width and height.
    // The text's fraction is its top-left corner; the picture watermark's is its centre.
    double TextMarkX = 0;
    double TextMarkY = 0;
    double ImageMarkX = 0;
    double ImageMarkY = 0;
};

} // namespace mevo
