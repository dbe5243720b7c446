// The effect menu "效果(&P)": colour presets, rotation and mirroring, colour adjustments
// and blur. Each command stores its mode or amount in AppState, moves its check mark and
// rebuilds the preview; what a mode does to the pixels is the engine's business.

#include "picturelist/picture_list_controller.h"
#include "preview/preview_controller.h"

#include <QAction>
#include <cmath>
#include <limits>
#include <optional>

namespace mevo {

namespace {

const QString kAmountPrompt = QStringLiteral("请输入调整的幅度(0-255):");
const QString kAmountTitle = QStringLiteral("增量设置");
const QString kBlurPrompt = QStringLiteral("请输入模糊量:") + QStringLiteral("\r\n") +
                            QStringLiteral("(数字越大越模糊,如果不需要模糊设置为0)");
const QString kBlurTitle = QStringLiteral("模糊幅度设置");

struct Preset {
    int colorMode;
    std::int32_t amount;
};
constexpr Preset kAntique{8, 150}; // "复古(暗黄)": blue weakened
constexpr Preset kStudio{9, 50};   // "影楼(冷峻)": red removed

// An answer of the input box rounded down to a whole number (2.9 gives 2, -2.5 gives -3);
// nothing for a text that is not a number or does not fit 32 bits.
std::optional<std::int32_t> roundedDown(const QString& answer) {
    bool ok = false;
    const double value = answer.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double whole = std::floor(value);
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(whole);
}

} // namespace

void PreviewController::rebuildIfShown() {
    if (hasPicture_)
        lstFile_Click();
}

void PreviewController::showEffectMarks() {
    for (int i = 0; i < c_.mPRT.size(); ++i)
        c_.mPRT[i]->setChecked(i == rotateMark_);
    for (int i = 0; i < c_.mPCR.size(); ++i)
        c_.mPCR[i]->setChecked(i == colourMark_);
}

void PreviewController::mPO1_Click() {
    ctx_.state.ColorMode = kAntique.colorMode;
    ctx_.state.AdjustAmount = kAntique.amount;
    rebuildIfShown();
}

void PreviewController::mPO2_Click() {
    ctx_.state.ColorMode = kStudio.colorMode;
    ctx_.state.AdjustAmount = kStudio.amount;
    rebuildIfShown();
}

void PreviewController::mPCR_Click(int index) {
    AppState& s = ctx_.state;
    s.ColorMode = index;
    if (index >= 2 && index <= 8) {
        const std::optional<QString> answer = ctx_.seams.dialogs->inputBox(
            c_.window, kAmountPrompt, kAmountTitle, QString::number(s.AdjustAmount));
        // Cancel or nothing typed: no amount, the mode stays chosen. The range in the
        // prompt is advice; any whole number is kept.
        if (!answer || answer->isEmpty())
            s.AdjustAmount = 0;
        else if (const auto amount = roundedDown(*answer))
            s.AdjustAmount = *amount;
    }
    rebuildIfShown();
    colourMark_ = index;
    showEffectMarks();
}

void PreviewController::mPRT_Click(int index) {
    if (!hasPicture_) {
        showEffectMarks(); // the menu ticked the item on its own; it goes back
        return;
    }
    ctx_.state.RotateMode = index;
    if (index == 0) {
        lstFile_Click();
    } else {
        // At the output width; the turned picture gets a rectangle fitted to it.
        const int row = ctx_.list.currentRow();
        if (row >= 0 && !ctx_.previewOff)
            requestProcessed(row, -1, true);
    }
    rotateMark_ = index;
    showEffectMarks();
}

void PreviewController::mOptMH_Click() {
    AppState& s = ctx_.state;
    const std::optional<QString> answer =
        ctx_.seams.dialogs->inputBox(c_.window, kBlurPrompt, kBlurTitle, QString::number(s.BlurAmount));
    if (answer && !answer->isEmpty()) {
        if (const auto amount = roundedDown(*answer))
            s.BlurAmount = *amount;
    }
    c_.mOptMH->setChecked(s.BlurAmount != 0);
    rebuildIfShown();
}

} // namespace mevo
