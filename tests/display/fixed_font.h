// A font of fixed measure for the view's portable tests: every run character 7 wide in a cell
// 13 high, its ink one pixel in from each side of the cell (the space has none), and a
// measure that takes its extents from those metrics alone.
#pragma once

#include <gtest/gtest.h>

#include "display/status_layout.h"
#include "display/text_runs.h"

inline ViewFontMetrics fixedMetrics() {
    ViewFontMetrics metrics;
    metrics.usable = true;
    metrics.height = 13;
    for (GlyphMetrics& g : metrics.glyphs) g = {7, {1, 2, 6, 12}};
    metrics.glyphs[' ' - kFirstRunChar].ink = {0, 0, 0, 0};
    return metrics;
}

class MetricsMeasure : public TextMeasure {
public:
    explicit MetricsMeasure(const ViewFontMetrics& metrics) : metrics(metrics) {}
    TextExtent measure(const char* text, int length) override {
        TextExtent extent{};
        EXPECT_TRUE(measureFromMetrics(metrics, text, length, &extent));
        return extent;
    }
    const ViewFontMetrics& metrics;
};
