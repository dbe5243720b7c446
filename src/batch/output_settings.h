#pragma once

#include "batch/batch_run.h"
#include "batch/output_rules.h"
#include "engine/output_encoder.h"
#include "engine/render_settings.h"

#include <QList>
#include <QRgb>
#include <QSize>
#include <QString>
#include <optional>

namespace mevo {

class SettingsStore;

// The output settings beyond the main window's controls ("输出设置…", and the flags of
// mevobatch-cli with the same names). Every value at its default leaves a run's outputs as
// the main window's controls alone make them.
struct OutputSettings {
    FitMode fit = FitMode::Width;
    QRgb canvasColor = 0xFFFFFFFF;
    bool noEnlarge = false;
    int markWidthPercent = 0; // 0: the watermark at its own size
    // Overrides the main window's JPG/BMP list; nothing leaves it to the list.
    std::optional<OutputFormat> format;
    int maxKb = 0;
    int minQuality = 60;
    MetadataMode metadata = MetadataMode::Strip;
    Sharpen sharpen = Sharpen::Off;
    // Names from this template (name_template.h) instead of the renaming box; empty: the box.
    QString nameTemplate;
    // What the marketplace asks of every output; checked after the run.
    OutputRules rules;

    bool operator==(const OutputSettings&) const = default;
};

// The settings as stored; a stored text that names nothing reads as the default.
OutputSettings readOutputSettings(const SettingsStore& settings);
// Stores every value; false when the settings file could not be written.
bool writeOutputSettings(SettingsStore& settings, const OutputSettings& output);

// Puts the settings into one picture's options: the render settings' fit, canvas, sharpening
// and watermark size, the encoder's cap and metadata, the name template and the rules. The format is the
// run's (see runFormat); a PNG output without a canvas keeps the source's transparency.
void applyOutputSettings(const OutputSettings& output, OutputFormat format, PictureOptions& options);
// The run's format: the settings' override, else the one of the main window's list.
OutputFormat runFormat(const OutputSettings& output, OutputFormat listed);

// The texts of the settings and the flags, and back; nothing for a text that names nothing.
QString fitModeText(FitMode fit);
std::optional<FitMode> fitModeFromText(const QString& text);
QString sharpenText(Sharpen sharpen);
std::optional<Sharpen> sharpenFromText(const QString& text);
QString metadataText(MetadataMode mode);
std::optional<MetadataMode> metadataFromText(const QString& text);
// "jpg", "bmp", "webp", "png" (any case).
QString formatText(OutputFormat format);
std::optional<OutputFormat> formatFromText(const QString& text);
// "#RRGGBB" (the "#" may be left out).
QString colorText(QRgb color);
std::optional<QRgb> colorFromText(const QString& text);
// The rules' sizes have sides from 1 to this.
inline constexpr int kLargestRuleSide = 1000000;
// The white background's share as the whole percent it is stored as (1 to 100).
int whiteSharePercent(double share);
// "800x600" ("X" and "×" too, blanks around the numbers allowed), each side a whole number
// from 1 to 1000000.
QString sizeText(QSize size);
std::optional<QSize> sizeFromText(const QString& text);
// "jpg,png": formats by their texts, separated by commas (blanks allowed); nothing when one
// of them names no format. An empty text is the empty list.
QString formatListText(const QList<OutputFormat>& formats);
std::optional<QList<OutputFormat>> formatListFromText(const QString& text);

// The rules as stored (the [Job] keys sRuleMin ... iRuleWhiteLevel); a stored text that names
// nothing reads as no rule.
OutputRules readOutputRules(const SettingsStore& settings);
bool writeOutputRules(SettingsStore& settings, const OutputRules& rules);

} // namespace mevo
