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
    SettingEntry{Setting::sODIR, kOptions, "sODIR", Text, ""},
    SettingEntry{Setting::sText, kOptions, "sText", Text, "Mevo图片批处理"},
    SettingEntry{Setting::iSize, kOptions, "iSize", Whole, "9", kInt16Min, kInt16Max},
    SettingEntry{Setting::sFont, kOptions, "sFont", Text, "宋体"},
    SettingEntry{Setting::iJPGQ, kOptions, "iJPGQ", Whole, "100", kMinJpegQuality, kMaxJpegQuality},
    SettingEntry{Setting::iSlideTime, kOptions, "iSlideTime", Whole, "3", kInt16Min, kInt16Max},
    SettingEntry{Setting::bAutoODir, kOptions, "bAutoODir", Flag, "1", kInt16Min, kInt16Max},
    SettingEntry{Setting::bAutoURL, kOptions, "bAutoURL", Flag, "1", kInt16Min, kInt16Max},
    SettingEntry{Setting::bShowURL, kOptions, "bShowURL", Flag, "1", kInt16Min, kInt16Max},
    SettingEntry{Setting::bShowURLPic, kOptions, "bShowURLPic", Flag, "1", kInt16Min, kInt16Max},
    SettingEntry{Setting::bSaveErr, kOptions, "bSaveErr", Flag, "1", kInt16Min, kInt16Max},
    SettingEntry{Setting::FtpName, kOptions, "FtpName", Text, ""},
    SettingEntry{Setting::FtpUser, kOptions, "FtpUser", Text, ""},
    SettingEntry{Setting::FtpPSW, kOptions, "FtpPSW", Secret, ""},
    SettingEntry{Setting::FtpDir, kOptions, "FtpDir", Text, ""},
    // The output profiles a run of the main window makes, "/"-separated (a profile's name
    // never holds "/"); empty: the window's own settings.
    SettingEntry{Setting::sRunProfiles, kOptions, "sRunProfiles", Text, ""},
    SettingEntry{Setting::HostedFtpHost, kHosted, "HostedFtpHost", Text, ""},
    SettingEntry{Setting::HostedWebHost, kHosted, "HostedWebHost", Text, ""},
    SettingEntry{Setting::HostedFtpUser, kHosted, "HostedFtpUser", Text, ""},
    SettingEntry{Setting::HostedFtpPassword, kHosted, "HostedFtpPassword", Text, ""},
    SettingEntry{Setting::HostedAccount, kHosted, "HostedAccount", Text, ""},
    SettingEntry{Setting::MakerBase, kLinks, "MakerBase", Text, ""},
    // Texts are the names mevobatch-cli's flags take: width|long|inside|canvas, #RRGGBB,
    // (empty = the main window's list)|jpg|bmp|webp|png, strip|keep|keep-gps, off|light|normal|strong.
    SettingEntry{Setting::sFit, kOutput, "sFit", Text, "width"},
    SettingEntry{Setting::sCanvasColor, kOutput, "sCanvasColor", Text, "#FFFFFF"},
    SettingEntry{Setting::bNoEnlarge, kOutput, "bNoEnlarge", Flag, "0", 0, 1},
    SettingEntry{Setting::iMarkWidthPercent, kOutput, "iMarkWidthPercent", Whole, "0", 0, 100},
    SettingEntry{Setting::sFormat, kOutput, "sFormat", Text, ""},
    SettingEntry{Setting::iMaxKB, kOutput, "iMaxKB", Whole, "0", 0, 1000000},
    SettingEntry{Setting::iMinQuality, kOutput, "iMinQuality", Whole, "60", kMinJpegQuality, kMaxJpegQuality},
    SettingEntry{Setting::sMetadata, kOutput, "sMetadata", Text, "strip"},
    SettingEntry{Setting::sSharpen, kOutput, "sSharpen", Text, "off"},
    // The size boxes, the effect menu's modes and amounts (32-bit as AppState keeps them),
    // the border and watermark pictures (a path; a relative one lies in the program folder),
    // the watermarks' switches, list positions (-1: nothing chosen) and custom places
    // ("FX,FY"), the text's colour (#RRGGBB), the main window's JPG/BMP list (jpg|bmp) and
    // the renaming box.
    SettingEntry{Setting::bResize, kJob, "bResize", Flag, "1", 0, 1},
    SettingEntry{Setting::iWidth, kJob, "iWidth", Whole, "600", kInt32Min, kInt32Max},
    SettingEntry{Setting::iHeight, kJob, "iHeight", Whole, "0", kInt32Min, kInt32Max},
    SettingEntry{Setting::iColorMode, kJob, "iColorMode", Whole, "0", 0, 11},
    SettingEntry{Setting::iAdjust, kJob, "iAdjust", Whole, "0", kInt32Min, kInt32Max},
    SettingEntry{Setting::iBlur, kJob, "iBlur", Whole, "0", kInt32Min, kInt32Max},
    SettingEntry{Setting::iRotate, kJob, "iRotate", Whole, "0", 0, 6},
    SettingEntry{Setting::sBorder, kJob, "sBorder", Text, ""},
    SettingEntry{Setting::bTextMark, kJob, "bTextMark", Flag, "0", 0, 1},
    SettingEntry{Setting::iTextPos, kJob, "iTextPos", Whole, "-1", -1, 5},
    SettingEntry{Setting::sTextColor, kJob, "sTextColor", Text, "#000000"},
    SettingEntry{Setting::sTextAt, kJob, "sTextAt", Text, "0,0"},
    SettingEntry{Setting::bImageMark, kJob, "bImageMark", Flag, "0", 0, 1},
    SettingEntry{Setting::sMark, kJob, "sMark", Text, ""},
    SettingEntry{Setting::iMarkPos, kJob, "iMarkPos", Whole, "-1", -1, 5},
    SettingEntry{Setting::sMarkAt, kJob, "sMarkAt", Text, "0,0"},
    SettingEntry{Setting::sEncode, kJob, "sEncode", Text, "jpg"},
    SettingEntry{Setting::bRename, kJob, "bRename", Flag, "1", 0, 1},
    SettingEntry{Setting::sPrefix, kJob, "sPrefix", Text, "R8P_"},
    // Names from a template (empty: the renaming box), and what a marketplace asks of an
    // output: WxH at least and at most (empty: no rule), square, KB, formats (jpg,png;
    // empty: any), and a white background (the share in percent of near-white pixels in the
    // outermost 2 %, and how light a channel must be to count as white).
    SettingEntry{Setting::sNameTemplate, kJob, "sNameTemplate", Text, ""},
    SettingEntry{Setting::sRuleMin, kJob, "sRuleMin", Text, ""},
    SettingEntry{Setting::sRuleMax, kJob, "sRuleMax", Text, ""},
    SettingEntry{Setting::bRuleSquare, kJob, "bRuleSquare", Flag, "0", 0, 1},
    SettingEntry{Setting::iRuleMaxKB, kJob, "iRuleMaxKB", Whole, "0", 0, 1000000},
    SettingEntry{Setting::sRuleFormats, kJob, "sRuleFormats", Text, ""},
    SettingEntry{Setting::bRuleWhiteBg, kJob, "bRuleWhiteBg", Flag, "0", 0, 1},
    SettingEntry{Setting::iRuleWhiteShare, kJob, "iRuleWhiteShare", Whole, "90", 1, 100},
    SettingEntry{Setting::iRuleWhiteLevel, kJob, "iRuleWhiteLevel", Whole, "235", 0, 255},
};

constexpr bool inEnumOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (static_cast<std::size_t>(kTable[i].id) != i)
            return false;
    return true;
}
static_assert(inEnumOrder(), "the settings table follows the order of enum Setting");

} // namespace

std::span<const SettingEntry> allSettings() {
    return kTable;
}

const SettingEntry& settingEntry(Setting setting) {
    return kTable[static_cast<std::size_t>(setting)];
}

QString settingKey(Setting setting) {
    return QString::fromLatin1(settingEntry(setting).key);
}

QString settingGroup(Setting setting) {
    return QString::fromLatin1(settingEntry(setting).group);
}

QString settingDefault(Setting setting) {
    return QString::fromUtf8(settingEntry(setting).defaultText);
}

} // namespace mevo
