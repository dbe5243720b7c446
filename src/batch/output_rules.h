#pragma once

#include "engine/output_encoder.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace mevo {

// What a marketplace asks of a picture; every rule is optional.
struct OutputRules {
    std::optional<QSize> minSize; // at least this wide and this high
    std::optional<QSize> maxSize; // at most
    bool square = false;
    int maxKb = 0;                 // 0: no limit
    QList<OutputFormat> formats;   // empty: any
    // The outermost 2 % of the picture (each side) is mostly near-white: at least
    // whiteShare of its pixels have every channel at or above whiteLevel.
    bool whiteBackground = false;
    double whiteShare = 0.9;
    int whiteLevel = 235;

    bool any() const {
        return minSize || maxSize || square || maxKb > 0 || !formats.isEmpty() || whiteBackground;
    }
    bool operator==(const OutputRules&) const = default;
};

// One rule an output was checked against, and whether it held.
struct RuleCheck {
    QString rule;   // what the rule asks, in words ("宽至少800像素")
    QString actual; // what the output has ("600像素")
    bool met = true;
};

// Checks one finished output against the rules: its picture (for the size and the background)
// and its file's length and format. Only the rules that are set are checked.
QList<RuleCheck> checkOutput(const OutputRules& rules, const QImage& picture, qint64 bytes, OutputFormat format);

} // namespace mevo
