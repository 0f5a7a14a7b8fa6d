#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/status_layout.h"
#include "display/text_runs.h"
#include "tests/display/fix_fixture.h"
#include "tests/display/fixed_font.h"

namespace {

const SYSTEMTIME kLocal = {2004, 11, 5, 19, 8, 5, 9, 0};

// Twelve satellites across the sky as a receiver reports them, every other one used.
GpsFix fullSky() {
    GpsFix fix = fixWithFields();
    fix.satellitesInView = kSatelliteSlots;
    for (int i = 0; i < kSatelliteSlots; ++i) {
        fix.satellites[i] = {i * 2 + 3, 10 + 6 * i, 30 * i, 20 + 2 * i};
        if (i % 2 == 0) fix.usedPrn[i / 2] = static_cast<std::uint8_t>(i * 2 + 3);
    }
    return fix;
}

StatusLayout layOut(const GpsFix& fix, const ViewFontMetrics& metrics) {
    MetricsMeasure measure(metrics);
    StatusLayout layout{};
    layoutStatusView(fix, kLocal, measure, &layout);
    return layout;
}

std::string runText(const TextRun& run) { return std::string(run.text, run.length); }

TEST(TextRuns, MeasureAddsTheAdvancesOfRunCharactersOnly) {
    ViewFontMetrics metrics = fixedMetrics();
    metrics.glyphs['1' - kFirstRunChar].advance = 4;
    TextExtent extent{};
    ASSERT_TRUE(measureFromMetrics(metrics, "121", 3, &extent));
    EXPECT_EQ(extent.cx, 4 + 7 + 4);
    EXPECT_EQ(extent.cy, 13);
    EXPECT_FALSE(measureFromMetrics(metrics, "N\xB0", 2, &extent));
    EXPECT_FALSE(measureFromMetrics(metrics, "\t1", 2, &extent));
}

TEST(TextRuns, CentredTextStartsWhereDrawTextPutsIt) {
    const struct {
        ViewRect rect;
        int width, left;
        bool decided;
    } cases[] = {
        {{2, 170, 16, 185}, 14, 2, true},   // fits exactly
        {{2, 170, 16, 185}, 8, 5, true},    // room 6
        {{2, 170, 16, 185}, 7, 5, true},    // room 7: the half pixel goes right
        {{2, 170, 16, 185}, 16, 1, true},   // 2 too wide: one each side
        {{2, 170, 16, 185}, 15, 0, false},  // 1 too wide: platforms may round either way
    };
    for (const auto& c : cases) {
        int left = -99;
        EXPECT_EQ(centredTextLeft(c.rect, c.width, &left), c.decided) << c.width;
        if (c.decided) {
            EXPECT_EQ(left, c.left) << c.width;
        }
    }
}

TEST(TextRuns, AFullSkyTakesOneRunPerRowAndColour) {
    const ViewFontMetrics metrics = fixedMetrics();
    StatusLayout layout = layOut(fullSky(), metrics);
    TextRunPlan plan{};
    ASSERT_TRUE(planTextRuns(layout, metrics, &plan));

    // Eight rows of fields: the two lower rows hold two fields each.
    ASSERT_EQ(plan.fieldRunCount, 8);
    const TextRun& lower = plan.fieldRuns[6];
    EXPECT_EQ(runText(lower), "NE 518 km/hr");
    EXPECT_EQ(lower.origin.x, 65);
    EXPECT_EQ(lower.origin.y, 207);
    ASSERT_EQ(lower.clipCount, 2);
    EXPECT_EQ(lower.clips[1].left, 175);
    // "NE 5" ends at 65 + 28; the next text starts at 175.
    EXPECT_EQ(lower.advances[3], 7 + 175 - (65 + 28));
    EXPECT_EQ(lower.advances[4], 7);
    EXPECT_EQ(runText(plan.fieldRuns[7]), "12 m2.0 ");

    ASSERT_EQ(plan.labelRunCount, 1);
    const TextRun& labels = plan.labelRuns[0];
    EXPECT_EQ(runText(labels), " 3 5 7 91113151719212325");
    EXPECT_EQ(labels.origin.x, 0);
    EXPECT_EQ(labels.origin.y, 186);
    ASSERT_EQ(labels.clipCount, 12);
    EXPECT_EQ(labels.clips[11].left, 220);
    EXPECT_EQ(labels.advances[1], 7 + 20 - 14);  // from " 3" to " 5", 20 pixels on

    ASSERT_EQ(plan.usedSnrRunCount, 1);
    ASSERT_EQ(plan.unusedSnrRunCount, 1);
    EXPECT_EQ(runText(plan.usedSnrRuns[0]), "202428323640");
    EXPECT_EQ(runText(plan.unusedSnrRuns[0]), "222630343842");
    // Each figure centred in its 14-pixel rectangle: exactly.
    EXPECT_EQ(plan.usedSnrRuns[0].origin.x, 2);
    EXPECT_EQ(plan.unusedSnrRuns[0].origin.x, 22);
    EXPECT_EQ(plan.unusedSnrRuns[0].advances[1], 7 + 40 - 14);  // slot 1 to slot 3
}

TEST(TextRuns, TextsWhoseInkReachesANeighbourGoIntoRunsOfTheirOwn) {
    const ViewFontMetrics metrics = fixedMetrics();
    GpsFix fix = fullSky();
    fix.satellites[4].prn = 120;  // its label is 21 pixels wide, over the next slot
    StatusLayout layout = layOut(fix, metrics);
    TextRunPlan plan{};
    ASSERT_TRUE(planTextRuns(layout, metrics, &plan));
    ASSERT_EQ(plan.labelRunCount, 2);
    EXPECT_EQ(runText(plan.labelRuns[0]), " 3 5 7 9120");
    EXPECT_EQ(runText(plan.labelRuns[1]), "13151719212325");
    EXPECT_EQ(plan.labelRuns[1].origin.x, 100);
}

TEST(TextRuns, LayoutsThatCannotKeepThePictureAreRefused) {
    const ViewFontMetrics metrics = fixedMetrics();
    struct Case {
        const char* name;
        void (*change)(GpsFix&);
    };
    const Case cases[] = {
        // DrawText reads '&' as a mnemonic prefix; bytes beyond ASCII depend on the code page.
        {"ampersand hemisphere", [](GpsFix& f) { f.latHemisphere = '&'; }},
        {"byte beyond ASCII", [](GpsFix& f) { f.lonHemisphere = static_cast<char>(0xB0); }},
        // A dot below the horizon, down in the bar band, is drawn before the bars of the
        // satellites before it in the runs, after them in the view's own order.
        {"dot in the band", [](GpsFix& f) { f.satellites[5].elevation = -60; f.satellites[5].azimuth = 180; }},
        // A figure wider than its rectangle by an odd number of pixels.
        {"odd overhang", [](GpsFix& f) { f.satellites[2].snr = 100; }},
    };
    for (const Case& c : cases) {
        GpsFix fix = fullSky();
        c.change(fix);
        StatusLayout layout = layOut(fix, metrics);
        TextRunPlan plan{};
        EXPECT_FALSE(planTextRuns(layout, metrics, &plan)) << c.name;
    }
    ViewFontMetrics unmeasured = metrics;
    unmeasured.usable = false;
    TextRunPlan plan{};
    EXPECT_FALSE(planTextRuns(layOut(fullSky(), metrics), unmeasured, &plan));
}

TEST(TextRuns, FiguresOfNeighboursThatOverlapAreNotRunTogether) {
    // Ink far wider than the cell: a figure reaches the rectangle of the next figure of its
    // colour, two slots on.
    ViewFontMetrics metrics = fixedMetrics();
    for (GlyphMetrics& g : metrics.glyphs) g.ink = {-3, 2, 40, 12};
    StatusLayout layout = layOut(fullSky(), metrics);
    TextRunPlan plan{};
    ASSERT_TRUE(planTextRuns(layout, metrics, &plan));
    EXPECT_EQ(plan.usedSnrRunCount, 6);
    EXPECT_EQ(plan.unusedSnrRunCount, 6);
    EXPECT_EQ(plan.labelRunCount, 12);
}

}  // namespace
