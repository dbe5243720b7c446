#pragma once

#include "batch/batch_run.h"
#include "engine/output_encoder.h"
#include "engine/render_settings.h"

#include <QRgb>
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

    bool operator==(const OutputSettings&) const = default;
};

// The settings as stored; a stored text that names nothing reads as the default.
OutputSettings readOutputSettings(const SettingsStore& settings);
// Stores every value; false when the settings file could not be written.
bool writeOutputSettings(SettingsStore& settings, const OutputSettings& output);

// Puts the settings into one picture's options: the render settings' fit, canvas, sharpening
// and watermark size, and the encoder's cap and metadata. The format is the run's (see
// runFormat); a PNG output without a canvas keeps the source's transparency.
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

} // namespace mevo
