#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

namespace mevo {

// Every value the program keeps in its settings file. The enumerator's name is the key
// the value is stored under.
enum class Setting {
    // [Options]
    sODIR,
    sText,
    iSize,
    sFont,
    iJPGQ,
    iSlideTime,
    bAutoODir,
    bAutoURL,
    bShowURL,
    bShowURLPic,
    bSaveErr,
    FtpName,
    FtpUser,
    FtpPSW,
    FtpDir,
    sRunProfiles,
    // [HostedSpace]: absent keys take the installed hosted-space.ini's values
    HostedFtpHost,
    HostedWebHost,
    HostedFtpUser,
    HostedFtpPassword,
    HostedAccount,
    // [Links]
    MakerBase,
    // [Output]: what sellers ask of their outputs beyond the main window's controls
    sFit,
    sCanvasColor,
    bNoEnlarge,
    iMarkWidthPercent,
    sFormat,
    iMaxKB,
    iMinQuality,
    sMetadata,
    sSharpen,
    // [Job]: the rest of what shapes an output: the main window's controls and the state its
    // menus and dialogs keep (stored in output profiles), and the name template and the
    // marketplace rules (stored in the settings file too, with the [Output] ones)
    bResize,
    iWidth,
    iHeight,
    iColorMode,
    iAdjust,
    iBlur,
    iRotate,
    sBorder,
    bTextMark,
    iTextPos,
    sTextColor,
    sTextAt,
    bImageMark,
    sMark,
    iMarkPos,
    sMarkAt,
    sEncode,
    bRename,
    sPrefix,
    sNameTemplate,
    sRuleMin,
    sRuleMax,
    bRuleSquare,
    iRuleMaxKB,
    sRuleFormats,
    bRuleWhiteBg,
    iRuleWhiteShare,
    iRuleWhiteLevel,
};

enum class SettingKind {
    Text,
    // A whole number stored as its decimal text; a stored text that is not a whole number
    // within the range reads as 0, not as the default.
    Whole,
    // A whole number like the above whose readers take any value but 0 as on.
    Flag,
    // Never written to the settings file: it lives in the keyring (SecretStore).
    Secret,
};

struct SettingEntry {
    Setting id;
    const char* group;
    const char* key;
    SettingKind kind;
    // What a reader gets when the key is absent (UTF-8). Empty for the values whose default
    // is worked out when they are read: sODIR (the program folder), the hosted space's
    // values (the installed hosted-space.ini), MakerBase (the hosted space's web address).
    const char* defaultText;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
};

// The one table of settings, in the order of the enumeration.
std::span<const SettingEntry> allSettings();
const SettingEntry& settingEntry(Setting setting);
QString settingKey(Setting setting);
QString settingGroup(Setting setting);
QString settingDefault(Setting setting);

// Stores one setting's text; false when it could not be stored. Lets a window write the
// settings it edits without knowing where they are kept.
using SettingWriter = std::function<bool(Setting setting, const QString& value)>;

// The JPEG quality's range: what the options window's slider can store.
inline constexpr int kMinJpegQuality = 1;
inline constexpr int kMaxJpegQuality = 100;

} // namespace mevo
