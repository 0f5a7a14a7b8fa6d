// When the status view is composed and how much of it: the rules natively, against a clock and
// a font of the test's own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/status_composer.h"
#include "display/status_layout.h"
#include "tests/display/fix_fixture.h"
#include "tests/display/fixed_font.h"

namespace {

// A clock of the test's own: it reads `now`, and is eight hours ahead of UTC; a time whose
// month is 0 is no valid date.
struct TestClock : LocalClock {
    SYSTEMTIME now() const override { return reading; }
    bool toLocal(const SYSTEMTIME& utc, SYSTEMTIME* local) const override {
        if (utc.wMonth == 0) return false;
        *local = utc;
        local->wHour = static_cast<std::uint16_t>(utc.wHour + 8);  // the tests keep to mornings
        return true;
    }
    SYSTEMTIME reading = {2027, 1, 5, 1, 21, 15, 30, 0};
};

bool sameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

TEST(ShownLocalTime, TheFixTimeInLocalTimeOrTheComputersClockWhenItIsNoDate) {
    TestClock clock;
    const SYSTEMTIME utc = {2004, 11, 0, 19, 4, 34, 56, 0};
    const SYSTEMTIME local = {2004, 11, 0, 19, 12, 34, 56, 0};
    EXPECT_TRUE(sameTime(shownLocalTime(utc, clock), local));
    // The all-zero record before the first RMC shows the computer's clock.
    EXPECT_TRUE(sameTime(shownLocalTime(SYSTEMTIME{}, clock), clock.reading));
}

// The field rectangles of the view: the date and time in the right-hand column, the speed at
// the foot.
const ViewRect kDate = {165, 13, 240, 30}, kTime = {165, 37, 240, 50};
const ViewRect kSpeed = {175, 207, 240, 225};

TEST(StatusComposer, TheViewIsComposedWholeOnlyWhenItOpensClosesOrIsBoundAndElseWhereItChanged) {
    GpsFix fix = fixWithFields();
    fix.utc = {2004, 11, 0, 19, 4, 34, 56, 0};
    fix.satellitesInView = kSatelliteSlots;
    for (int i = 0; i < kSatelliteSlots; ++i) fix.satellites[i] = {i + 1, 10 + 6 * i, 30 * i, 20 + i};
    // The texts are measured in the fixed font throughout; `metrics` is what the composer is
    // told of it, usable or not.
    const ViewFontMetrics font = fixedMetrics();
    MetricsMeasure measure(font);
    ViewFontMetrics metrics = font;
    TestClock clock;
    StatusComposer composer;
    bool bound = false;  // false: the port closed or no record bound, the bare background

    // Each step changes what the view is to show, one after the other, and names the plan
    // that brings the back buffer there; for a plan in part, rectangles the area must reach
    // and rectangles it must leave alone.
    struct Step {
        const char* name;
        std::function<void()> change;
        Composition composition;
        std::vector<ViewRect> reached = {};
        std::vector<ViewRect> untouched = {};
    };
    const std::vector<Step> steps = {
        {"the first view, bare", [] {}, Composition::kWhole},
        {"still bare", [] {}, Composition::kNothing},
        {"the clock moves on while bare", [&] { clock.reading.wSecond = 31; }, Composition::kNothing},
        {"bound to a record", [&] { bound = true; }, Composition::kWhole},
        {"the same record at the same second", [] {}, Composition::kNothing},
        {"the clock moves on: the record's own time is shown", [&] { clock.reading.wMinute = 22; },
         Composition::kNothing},
        {"the record's next second", [&] { fix.utc.wSecond = 57; }, Composition::kInPart, {kTime},
         {kDate, kSpeed}},
        {"faster", [&] { fix.speedKnots = 20; }, Composition::kInPart, {kSpeed}, {kDate, kTime}},
        {"the next day", [&] { fix.utc.wDay = 20; }, Composition::kInPart, {kDate}, {kSpeed}},
        {"a change the view does not show: the status letter", [&] { fix.status = 'V'; },
         Composition::kNothing},
        {"fourteen in view: still twelve slots", [&] { fix.satellitesInView = 14; },
         Composition::kNothing},
        {"a stronger signal", [&] { fix.satellites[3].snr = 40; }, Composition::kInPart, {},
         {kDate, kTime, kSpeed}},
        {"closed", [&] { bound = false; }, Composition::kWhole},
        {"opened again", [&] { bound = true; }, Composition::kWhole},
        {"a new back buffer (attached again)", [&] { composer.forget(); }, Composition::kWhole},
        {"before the first RMC: the computer's clock", [&] { fix.utc = {}; }, Composition::kInPart,
         {kDate, kTime}, {kSpeed}},
        {"the clock within the same second", [&] { clock.reading.wMilliseconds = 400; },
         Composition::kNothing},
        {"the clock's next second", [&] { clock.reading.wSecond = 32; }, Composition::kInPart,
         {kTime}, {kDate, kSpeed}},
        {"font measures that are not usable: a change is composed whole",
         [&] { metrics.usable = false; fix.speedKnots = 30; }, Composition::kWhole},
        {"and no change is still nothing", [] {}, Composition::kNothing},
        {"usable again", [&] { metrics.usable = true; fix.speedKnots = 40; }, Composition::kInPart,
         {kSpeed}, {kDate, kTime}},
    };
    for (const Step& step : steps) {
        step.change();
        ChangedArea area;
        area.add({0, 0, 1, 1});  // a plan starts from an empty area
        const Composition got = composer.plan(bound ? &fix : nullptr, clock, measure, metrics, &area);
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(step.composition)) << step.name;
        EXPECT_EQ(composer.showsRecord(), bound) << step.name;
        if (got != Composition::kInPart) {
            EXPECT_EQ(area.count, 0) << step.name;
            continue;
        }
        EXPECT_GT(area.count, 0) << step.name;
        for (const ViewRect& r : step.reached) EXPECT_TRUE(area.touches(r)) << step.name;
        for (const ViewRect& r : step.untouched) EXPECT_FALSE(area.touches(r)) << step.name;
    }
}

TEST(StatusComposer, ThePlannedLayoutIsTheRecordsWithTheShownTime) {
    GpsFix fix = fixWithFields();
    fix.utc = {2004, 11, 0, 19, 4, 34, 56, 0};
    const ViewFontMetrics metrics = fixedMetrics();
    MetricsMeasure measure(metrics);
    TestClock clock;
    StatusComposer composer;
    composer.plan(&fix, clock, measure, metrics, nullptr);
    EXPECT_EQ(std::string(composer.layout().fields[kDateField].text), "2004/11/19");
    EXPECT_EQ(std::string(composer.layout().fields[kTimeField].text), "12:34:56");
    EXPECT_EQ(std::string(composer.layout().fields[kSpeedField].text), "18 km/hr");
    fix.utc = {};
    composer.plan(&fix, clock, measure, metrics, nullptr);
    EXPECT_EQ(std::string(composer.layout().fields[kDateField].text), "2027/01/01");
    EXPECT_EQ(std::string(composer.layout().fields[kTimeField].text), "21:15:30");
}

}  // namespace
