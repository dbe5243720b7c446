#include "core/settings.h"

#include <array>
#include <cstdint>
#include <limits>

namespace mevo {

namespace {

constexpr std::int64_t kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kInt16Max = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

constexpr const char* kOptions = "Options";
constexpr const char* kHosted = "HostedSpace";
constexpr const char* kLinks = "Links";
constexpr const char* kOutput = "Output";
constexpr const char* kJob = "Job";

constexpr SettingKind Text = SettingKind::Text;
constexpr SettingKind Whole = SettingKind::Whole;
constexpr SettingKind Flag = SettingKind::Flag;
constexpr SettingKind Secret = SettingKind::Secret;

// Numbers are 16-bit as the window's fields are; the quality is the options window's range.
constexpr std::array kTable = {
    SettingSpec{Setting::sODIR, kOptions, "sODIR", Text, ""},
    SettingSpec{Setting::sText, kOptions, "sText", Text, "Mevo图片批处理"},
    SettingSpec{Setting::iSize, kOptions, "iSize", Whole, "9", kInt16Min, kInt16Max},
    SettingSpec{Setting::sFont, kOptions, "sFont", Text, "宋体"},
    SettingSpec{Setting::iJPGQ, kOptions, "iJPGQ", Whole, "100", kMinJpegQuality, kMaxJpegQuality},
    SettingSpec{Setting::iSlideTime, kOptions, "iSlideTime", Whole, "3", kInt16Min, kInt16Max},
    SettingSpec{Setting::bAutoODir, kOptions, "bAutoODir", Flag, "1", kInt16Min, kInt16Max},
    SettingSpec{Setting::bAutoURL, kOptions, "bAutoURL", Flag, "1", kInt16Min, kInt16Max},
    SettingSpec{Setting::bShowURL, kOptions, "bShowURL", Flag, "1", kInt16Min, kInt16Max},
    SettingSpec{Setting::bShowURLPic, kOptions, "bShowURLPic", Flag, "1", kInt16Min, kInt16Max},
    SettingSpec{Setting::bSaveErr, kOptions, "bSaveErr", Flag, "1", kInt16Min, kInt16Max},
    SettingSpec{Setting::FtpName, kOptions, "FtpName", Text, ""},
    SettingSpec{Setting::FtpUser, kOptions, "FtpUser", Text, ""},
    SettingSpec{Setting::FtpPSW, kOptions, "FtpPSW", Secret, ""},
    SettingSpec{Setting::FtpDir, kOptions, "FtpDir", Text, ""},
    // The output profiles a run of the main window makes, "/"-separated (a profile's name
    // never holds "/"); empty: the window's own settings.
    SettingSpec{Setting::sRunProfiles, kOptions, "sRunProfiles", Text, ""},
    SettingSpec{Setting::HostedFtpHost, kHosted, "HostedFtpHost", Text, ""},
    SettingSpec{Setting::HostedWebHost, kHosted, "HostedWebHost", Text, ""},
    SettingSpec{Setting::HostedFtpUser, kHosted, "HostedFtpUser", Text, ""},
    SettingSpec{Setting::HostedFtpPassword, kHosted, "HostedFtpPassword", Text, ""},
    SettingSpec{Setting::HostedAccount, kHosted, "HostedAccount", Text, ""},
    SettingSpec{Setting::MakerBase, kLinks, "MakerBase", Text, ""},
    // Texts are the names mevobatch-cli's flags take: width|long|inside|canvas, #RRGGBB,
    // (empty = the main window's list)|jpg|bmp|webp|png, strip|keep|keep-gps, off|light|normal|strong.
    SettingSpec{Setting::sFit, kOutput, "sFit", Text, "width"},
    SettingSpec{Setting::sCanvasColor, kOutput, "sCanvasColor", Text, "#FFFFFF"},
    SettingSpec{Setting::bNoEnlarge, kOutput, "bNoEnlarge", Flag, "0", 0, 1},
    SettingSpec{Setting::iMarkWidthPercent, kOutput, "iMarkWidthPercent", Whole, "0", 0, 100},
    SettingSpec{Setting::sFormat, kOutput, "sFormat", Text, ""},
    SettingSpec{Setting::iMaxKB, kOutput, "iMaxKB", Whole, "0", 0, 1000000},
    SettingSpec{Setting::iMinQuality, kOutput, "iMinQuality", Whole, "60", kMinJpegQuality, kMaxJpegQuality},
    SettingSpec{Setting::sMetadata, kOutput, "sMetadata", Text, "strip"},
    SettingSpec{Setting::sSharpen, kOutput, "sSharpen", Text, "off"},
    // The size boxes, the effect menu's modes and amounts (32-bit as AppState keeps them),
    // the border and watermark pictures (a path; a relative one lies in the program folder),
    // the watermarks' switches, list positions (-1: nothing chosen) and custom places
    // ("FX,FY"), the text's colour (#RRGGBB), the main window's JPG/BMP list (jpg|bmp) and
    // the renaming box.
    SettingSpec{Setting::bResize, kJob, "bResize", Flag, "1", 0, 1},
    SettingSpec{Setting::iWidth, kJob, "iWidth", Whole, "600", kInt32Min, kInt32Max},
    SettingSpec{Setting::iHeight, kJob, "iHeight", Whole, "0", kInt32Min, kInt32Max},
    SettingSpec{Setting::iColorMode, kJob, "iColorMode", Whole, "0", 0, 11},
    SettingSpec{Setting::iAdjust, kJob, "iAdjust", Whole, "0", kInt32Min, kInt32Max},
    SettingSpec{Setting::iBlur, kJob, "iBlur", Whole, "0", kInt32Min, kInt32Max},
    SettingSpec{Setting::iRotate, kJob, "iRotate", Whole, "0", 0, 6},
    SettingSpec{Setting::sBorder, kJob, "sBorder", Text, ""},
    SettingSpec{Setting::bTextMark, kJob, "bTextMark", Flag, "0", 0, 1},
    SettingSpec{Setting::iTextPos, kJob, "iTextPos", Whole, "-1", -1, 5},
    SettingSpec{Setting::sTextColor, kJob, "sTextColor", Text, "#000000"},
    SettingSpec{Setting::sTextAt, kJob, "sTextAt", Text, "0,0"},
    SettingSpec{Setting::bImageMark, kJob, "bImageMark", Flag, "0", 0, 1},
    SettingSpec{Setting::sMark, kJob, "sMark", Text, ""},
    SettingSpec{Setting::iMarkPos, kJob, "iMarkPos", Whole, "-1", -1, 5},
    SettingSpec{Setting::sMarkAt, kJob, "sMarkAt", Text, "0,0"},
    SettingSpec{Setting::sEncode, kJob, "sEncode", Text, "jpg"},
    SettingSpec{Setting::bRename, kJob, "bRename", Flag, "1", 0, 1},
    SettingSpec{Setting::sPrefix, kJob, "sPrefix", Text, "R8P_"},
    // Names from a template (empty: the renaming box), and what a marketplace asks of an
    // output: WxH at least and at most (empty: no rule), square, KB, formats (jpg,png;
    // empty: any), and a white background (the share in percent of near-white pixels in the
    // outermost 2 %, and how light a channel must be to count as white).
    SettingSpec{Setting::sNameTemplate, kJob, "sNameTemplate", Text, ""},
    SettingSpec{Setting::sRuleMin, kJob, "sRuleMin", Text, ""},
    SettingSpec{Setting::sRuleMax, kJob, "sRuleMax", Text, ""},
    SettingSpec{Setting::bRuleSquare, kJob, "bRuleSquare", Flag, "0", 0, 1},
    SettingSpec{Setting::iRuleMaxKB, kJob, "iRuleMaxKB", Whole, "0", 0, 1000000},
    SettingSpec{Setting::sRuleFormats, kJob, "sRuleFormats", Text, ""},
    SettingSpec{Setting::bRuleWhiteBg, kJob, "bRuleWhiteBg", Flag, "0", 0, 1},
    SettingSpec{Setting::iRuleWhiteShare, kJob, "iRuleWhiteShare", Whole, "90", 1, 100},
    SettingSpec{Setting::iRuleWhiteLevel, kJob, "iRuleWhiteLevel", Whole, "235", 0, 255},
};

constexpr bool inEnumOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (static_cast<std::size_t>(kTable[i].id) != i)
            return false;
    return true;
}
static_assert(inEnumOrder(), "the settings table follows the order of enum Setting");

} // namespace

std::span<const SettingSpec> allSettings() {
    return kTable;
}

const SettingSpec& settingSpec(Setting setting) {
    return kTable[static_cast<std::size_t>(setting)];
}

QString settingKey(Setting setting) {
    return QString::fromLatin1(settingSpec(setting).key);
}

QString settingGroup(Setting setting) {
    return QString::fromLatin1(settingSpec(setting).group);
}

QString settingDefault(Setting setting) {
    return QString::fromUtf8(settingSpec(setting).defaultText);
}

} // namespace mevo
