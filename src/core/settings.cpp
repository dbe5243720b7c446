#include "core/settings.h"

#include <array>
#include <cstdint>
#include <limits>

namespace mevo {

namespace {

constexpr std::int64_t kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kInt16Max = std::numeric_limits<std::int16_t>::max();

constexpr const char* kOptions = "Options";
constexpr const char* kHosted = "HostedSpace";
constexpr const char* kLinks = "Links";
constexpr const char* kOutput = "Output";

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
