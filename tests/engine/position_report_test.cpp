// The fix handler's arithmetic and the listener registry rules, without any window.
#include "engine/position_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/listener_registry.h"
#include "engine/tm2_projector.h"

namespace {

// A valid fix at rest with `heard` satellites carrying a signal.
GpsFix validFix(double knots = 0, std::int32_t course = 0) {
    // Value-initialised, so no satellite is in view until hearSatellites fills the table, and
    // every field not set below stays zero.
    GpsFix fix{};
    fix.status = 'A';
    fix.speedKnots = knots;
    fix.course = course;
    fix.utc.wYear = 2024;
    fix.utc.wMonth = 5;
    fix.utc.wDay = 17;
    fix.utc.wHour = 8;
    fix.utc.wMinute = 30;
    fix.utc.wSecond = 15;
    return fix;
}

// Gives the first `heard` entries a number from 1 and an SNR from 30, which is never zero, so each
// of them counts as heard. The count is stored as given, but the loop stops at the table's end.
// Entries past `heard` are not cleared, so a second call with a smaller number leaves old ones
// behind.
void hearSatellites(GpsFix& fix, int heard) {
    fix.satellitesInView = static_cast<std::uint8_t>(heard);
    for (int i = 0; i < heard && i < kSatelliteSlots; ++i) {
        fix.satellites[i].prn = i + 1;
        fix.satellites[i].snr = 30 + i;
    }
}

// A report with every field set to something recognisable, to see what a fix leaves alone.
PositionReport markedReport() {
    // The state is neither of the two a fix can set. The headings differ by 1, well under a turn,
    // and headingChanged is already 1, so a fix that has to clear it can be told from one that
    // leaves it alone.
    PositionReport r{};
    r.state = ReportOpened;
    r.easting = 301000;
    r.northing = 2770000;
    r.prevEasting = 300000;
    r.prevNorthing = 2769000;
    r.speedKmh = 42;
    r.satelliteLevel = 3;
    r.fixTime.wYear = 2001;
    r.fixTime.wSecond = 7;
    r.headingChanged = 1;
    r.referenceHeading = 123;
    r.heading = 124;
    return r;
}

// Compares field by field, so padding between the fields plays no part; only fixTime is compared
// as bytes. A field added to PositionReport must be added here too, or the tests for an untouched
// report will not notice a change to it.
bool sameReport(const PositionReport& a, const PositionReport& b) {
    return a.state == b.state && a.easting == b.easting && a.northing == b.northing &&
           a.prevEasting == b.prevEasting && a.prevNorthing == b.prevNorthing &&
           a.speedKmh == b.speedKmh && a.satelliteLevel == b.satelliteLevel &&
           std::memcmp(&a.fixTime, &b.fixTime, sizeof a.fixTime) == 0 &&
           a.headingChanged == b.headingChanged && a.referenceHeading == b.referenceHeading &&
           a.heading == b.heading;
}

// Given to updateReport directly, so these tests do not depend on the projector. Both values are
// positive, which is what an accepted fix needs.
constexpr double kInsideEasting = 299615.3139;  // 25°02'N 121°30'E
constexpr double kInsideNorthing = 2769768.9305;

struct GateCase {
    double knots;
    bool passes;
};

// Both ends of the range pass. NaN must fail, which depends on how the comparison is written: a
// check that rejects "below 0 or above 108" would let NaN through, since both comparisons are
// false for it.
TEST(SpeedGate, AcceptsZeroToOneHundredEightKnotsOnly) {
    const GateCase cases[] = {
        {0, true},     {108, true},  {54.3, true},
        {-0.1, false}, {108.1, false}, {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.knots);
        EXPECT_EQ(passesSpeedGate(c.knots), c.passes);
        PositionReport report = markedReport();
        const PositionReport before = report;
        GpsFix fix = validFix(c.knots, 45);
        // With status 'A' the answer follows the speed alone. The status 'V' case is in
        // NoFixChangesOnlyTheState, where 30 knots passes the gate and the answer is still false.
        EXPECT_EQ(needsGridPosition(fix), c.passes);
        const FixOutcome outcome = updateReport(report, fix, kInsideEasting, kInsideNorthing);
        if (c.passes) {
            EXPECT_EQ(outcome, FixOutcome::Accepted);
            EXPECT_EQ(report.state, ReportFix);
        } else {
            EXPECT_EQ(outcome, FixOutcome::Ignored);
            // An ignored fix leaves even the state alone, although its position lies inside the
            // grid.
            EXPECT_TRUE(sameReport(report, before));
        }
    }
}

// The fix fails both checks, so the outcome shows which one runs first: with the status check
// first it would be NoFix and the state would become ReportNoFix.
TEST(SpeedGate, AppliesBeforeTheStatusCheck) {
    GpsFix fix = validFix(108.1);
    fix.status = 'V';
    PositionReport report = markedReport();
    EXPECT_EQ(updateReport(report, fix, 0, 0), FixOutcome::Ignored);
    EXPECT_EQ(report.state, ReportOpened);
}

struct SpeedCase {
    double knots;
    std::int32_t course;
    std::uint16_t speedKmh;
    std::uint16_t heading;  // with the report's heading at 124 beforehand
};

// The speed is knots times 1.86 with the fraction dropped, and it is this whole number that is
// compared with 10. The heading is 360 minus the course: 10 knots on course 45 gives 18.6, stored
// as 18, and heading 315.
TEST(SpeedAndHeading, UseOnePointEightSixAndMoveTheHeadingOnlyAboveTenKmh) {
    const SpeedCase cases[] = {
        {0, 90, 0, 124},        // at rest the heading stays
        {5.4, 90, 10, 124},     // 10.044 km/h truncates to 10: not faster than 10
        {5.92, 90, 11, 270},    // 11.0112 km/h: moving
        {20, 0, 37, 360},       // a course of 0 gives 360, not 0
        {20, 90, 37, 270},
        {108, 359, 200, 1},     // the top of the gate: 200.88 km/h
        {10, 45, 18, 315},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.knots);
        SCOPED_TRACE(c.course);
        PositionReport report = markedReport();
        ASSERT_EQ(updateReport(report, validFix(c.knots, c.course), kInsideEasting,
                               kInsideNorthing),
                  FixOutcome::Accepted);
        EXPECT_EQ(report.speedKmh, c.speedKmh);
        EXPECT_EQ(report.heading, c.heading);
    }
}

// 5.4 knots is stored as 10 km/h, so course 300 is not taken over. Had it been, heading 60 against
// reference 123 would count as a turn and the flag would stay 1. The reference is kept, so the
// next fast fix is still measured from the last turn.
TEST(SpeedAndHeading, SlowFixClearsTheHeadingChangedFlag) {
    PositionReport report = markedReport();  // headingChanged is 1
    updateReport(report, validFix(5.4, 300), kInsideEasting, kInsideNorthing);
    EXPECT_EQ(report.headingChanged, 0);
    EXPECT_EQ(report.referenceHeading, 123);
}

// The subtraction is not reduced modulo 360: course 0 stays 360, and course 400 wraps in the
// unsigned 16-bit result to 65496.
TEST(SpeedAndHeading, HeadingIsComputedInSixteenBits) {
    EXPECT_EQ(headingFromCourse(0), 360);
    EXPECT_EQ(headingFromCourse(359), 1);
    EXPECT_EQ(headingFromCourse(400), static_cast<std::uint16_t>(-40));
}

// One turn check: the two headings before it, then the flag and the reference heading it must
// leave.
struct TurnCase {
    std::uint16_t referenceHeading;
    std::uint16_t heading;
    std::int32_t changed;
    std::uint16_t referenceAfter;
};

// The difference is heading minus reference, and a turn is 20 or more in either direction. Only a
// turn moves the reference, so small changes add up against the old one until they reach 20.
// Without wrap-around, 5 to 355 counts as 350 although the directions are 10 degrees apart.
TEST(HeadingChange, TwentyDegreesEitherWayWithoutWrapAround) {
    const TurnCase cases[] = {
        {5, 25, 1, 25},    // d = 20
        {5, 24, 0, 5},     // d = 19
        {24, 4, 1, 4},     // d = -20
        {24, 5, 0, 24},    // d = -19
        {5, 355, 1, 355},  // d = 350: no wrap-around at 360
        {355, 5, 1, 5},    // d = -350
        {360, 1, 1, 1},
        {90, 90, 0, 90},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.referenceHeading << " -> " << c.heading);
        // Directly ...
        PositionReport report{};
        // The lowest whole speed above 10 km/h, so the rule for slow fixes cannot hold the check
        // back.
        report.speedKmh = 11;
        report.referenceHeading = c.referenceHeading;
        report.heading = c.heading;
        // Starts as the opposite of the expected flag, so the check has to write it in both
        // directions; a flag merely left alone fails.
        report.headingChanged = 1 - c.changed;
        detectHeadingChange(report);
        EXPECT_EQ(report.headingChanged, c.changed);
        EXPECT_EQ(report.referenceHeading, c.referenceAfter);
        // ... and through a fix whose course gives that heading.
        PositionReport viaFix{};
        viaFix.referenceHeading = c.referenceHeading;
        viaFix.headingChanged = 1 - c.changed;
        // 360 minus the heading undoes headingFromCourse: for heading 25 the course is 335, which
        // gives 25 again. 30 knots is 55 km/h, fast enough for the heading to move.
        updateReport(viaFix, validFix(30, 360 - c.heading), kInsideEasting, kInsideNorthing);
        EXPECT_EQ(viaFix.heading, c.heading);
        EXPECT_EQ(viaFix.headingChanged, c.changed);
        EXPECT_EQ(viaFix.referenceHeading, c.referenceAfter);
    }
}

// A new report's reference is 0, so the first fast fix is measured against 0 and not simply
// adopted. Course 340 gives heading 20, which just reaches the threshold.
TEST(HeadingChange, FirstFastFixAfterOpeningWithHeadingZero) {
    PositionReport report{};  // open with initialHeading 0
    updateReport(report, validFix(30, 340), kInsideEasting, kInsideNorthing);  // heading 20
    EXPECT_EQ(report.heading, 20);
    EXPECT_EQ(report.headingChanged, 1);
    EXPECT_EQ(report.referenceHeading, 20);
}

// From 2 to 8 satellites the level is the number heard less 2, and from 9 on it is 5. One
// satellite also gives 5, as 1 - 2 wraps to 255 in eight bits and lands among the values that are
// too large. None heard gives 0.
TEST(SatelliteLevel, FollowsTheEightBitMapping) {
    // Satellites heard with a nonzero SNR -> level.
    const std::uint8_t expected[] = {0, 5, 0, 1, 2, 3, 4, 5, 6, 5, 5, 5, 5};
    for (int heard = 0; heard <= 12; ++heard) {
        SCOPED_TRACE(heard);
        GpsFix fix = validFix();
        hearSatellites(fix, heard);
        EXPECT_EQ(satelliteLevel(&fix), expected[heard]);
    }
}

TEST(SatelliteLevel, CountsOnlyHeardEntriesInUse) {
    GpsFix fix = validFix();
    hearSatellites(fix, 12);
    fix.satellites[0].snr = 0;  // in view but not heard
    fix.satellites[1].snr = 0;
    fix.satellites[2].snr = 0;
    fix.satellites[3].snr = 0;
    EXPECT_EQ(satelliteLevel(&fix), 6);  // 8 heard
    fix.satellitesInView = 5;            // entries 5 to 11 are stale: 1 heard
    EXPECT_EQ(satelliteLevel(&fix), 5);
    // The scan has to stop at the table's end, where the same 8 heard entries give 6 again;
    // following the count of 40 would read past the array.
    fix.satellitesInView = 40;  // the receiver's count may exceed the table
    EXPECT_EQ(satelliteLevel(&fix), 6);
}

// Six heard satellites would give level 4 with status 'A', so each 0 here comes from the status or
// from the null pointer.
TEST(SatelliteLevel, IsZeroWithoutAValidFix) {
    GpsFix fix = validFix();
    hearSatellites(fix, 6);
    fix.status = 'V';
    EXPECT_EQ(satelliteLevel(&fix), 0);
    fix.status = 0;
    EXPECT_EQ(satelliteLevel(&fix), 0);
    EXPECT_EQ(satelliteLevel(nullptr), 0);
}

// Everything else in this fix would show if it were used: 1, 1 is an acceptable position, 30 knots
// on course 90 would turn the heading to 270, and 8 satellites would give level 6.
TEST(Report, NoFixChangesOnlyTheState) {
    GpsFix fix = validFix(30, 90);
    fix.status = 'V';
    hearSatellites(fix, 8);
    PositionReport report = markedReport();
    EXPECT_FALSE(needsGridPosition(fix));
    EXPECT_EQ(updateReport(report, fix, 1, 1), FixOutcome::NoFix);
    PositionReport expected = markedReport();
    expected.state = ReportNoFix;
    EXPECT_TRUE(sameReport(report, expected));
}

TEST(Report, ValidFixMovesThePositionAndCopiesTheTime) {
    GpsFix fix = validFix(30, 90);
    hearSatellites(fix, 7);
    PositionReport report = markedReport();
    // The easting's fraction of .9 tells truncation from rounding: 299615 is expected, not 299616.
    // The position held before the call becomes the previous one.
    EXPECT_EQ(updateReport(report, fix, 299615.9, 2769768.2), FixOutcome::Accepted);
    EXPECT_EQ(report.state, ReportFix);
    EXPECT_EQ(report.prevEasting, 301000);
    EXPECT_EQ(report.prevNorthing, 2770000);
    EXPECT_EQ(report.easting, 299615);
    EXPECT_EQ(report.northing, 2769768);
    // 30 knots times 1.86 is 55.8, with the fraction dropped.
    EXPECT_EQ(report.speedKmh, 55);
    EXPECT_EQ(report.satelliteLevel, 5);
    EXPECT_EQ(std::memcmp(&report.fixTime, &fix.utc, sizeof fix.utc), 0);
    EXPECT_EQ(report.heading, 270);
    EXPECT_EQ(report.headingChanged, 1);  // from 123 to 270
    EXPECT_EQ(report.referenceHeading, 270);
}

struct GridCase {
    double easting;
    double northing;
    FixOutcome outcome;
};

// The check looks at whole metres, and both must be at least 1: 0.9 is outside although it is
// positive, while 1.0 passes. A fix outside the grid is not discarded as an ignored one is; only
// its outcome and the missing heading check set it apart.
TEST(Report, OnlyThePositiveGridQuadrantIsAccepted) {
    const GridCase cases[] = {
        {-53751.0424, 2769337.1784, FixOutcome::OutsideGrid},  // 25°N 118°E
        {0.9, 2769337.0, FixOutcome::OutsideGrid},             // truncates to 0
        {250000, -5, FixOutcome::OutsideGrid},
        {250000, 0.5, FixOutcome::OutsideGrid},
        {1.0, 1.0, FixOutcome::Accepted},
        {kInsideEasting, kInsideNorthing, FixOutcome::Accepted},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.easting << ", " << c.northing);
        PositionReport report = markedReport();  // headingChanged 1, reference 123
        const FixOutcome outcome = updateReport(report, validFix(30, 300), c.easting, c.northing);
        EXPECT_EQ(outcome, c.outcome);
        // The report follows the fix either way ...
        EXPECT_EQ(report.state, ReportFix);
        EXPECT_EQ(report.easting, truncateToMetres(c.easting));
        EXPECT_EQ(report.heading, 60);
        // ... but only an accepted fix runs the heading check (60 against 123 is a turn).
        EXPECT_EQ(report.referenceHeading, c.outcome == FixOutcome::Accepted ? 60 : 123);
    }
}

TEST(Report, ProjectedFixWestOfTheGridThenInsideIt) {
    // Only these three inputs are set; the minutes and seconds left out keep the projector's
    // defaults.
    auto project = [](double latDeg, double lonDeg, double lonMin) {
        Tm2Projector p;
        p.latDeg = latDeg;
        p.lonDeg = lonDeg;
        p.lonMin = lonMin;
        p.toGrid();
        return p;
    };
    PositionReport report{};
    const Tm2Projector west = project(25, 118, 0);
    EXPECT_EQ(updateReport(report, validFix(12), west.easting, west.northing),
              FixOutcome::OutsideGrid);
    EXPECT_EQ(report.easting, -53751);
    EXPECT_EQ(report.northing, 2769337);
    const Tm2Projector inside = project(25, 121, 30);
    EXPECT_EQ(updateReport(report, validFix(12), inside.easting, inside.northing),
              FixOutcome::Accepted);
    // A fix outside the grid still became the report's position, so the next fix finds it as the
    // previous one, negative easting included.
    EXPECT_EQ(report.prevEasting, -53751);
    EXPECT_GT(report.easting, 0);
}

struct MetreCase {
    double metres;
    std::int32_t whole;
};

// Converting a double that does not fit an int32 is undefined in C++, so such values need a rule
// of their own: NaN becomes 0, and anything too large or too small, infinity included, becomes the
// nearest limit.
TEST(Report, MetresTruncateTowardZeroAndStayInRange) {
    const MetreCase cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {-0.5, 0},
        {-34670769.4, -34670769},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e12, std::numeric_limits<std::int32_t>::max()},
        {-1e12, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::max()},
    };
    for (const MetreCase& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(truncateToMetres(c.metres), c.whole);
    }
}

TEST(Track, CopiesTheReportWithTheMarker) {
    // On the heap, since the whole log takes about a megabyte.
    auto track = std::make_unique<TrackPoint[]>(kTrackCapacity);
    std::int32_t count = 0;
    PositionReport report = markedReport();
    // The caller owns both the array and the count; a successful append writes at the old count
    // and then raises it by one.
    ASSERT_TRUE(appendTrackPoint(report, track.get(), count));
    EXPECT_EQ(count, 1);
    const TrackPoint& p = track[0];
    EXPECT_EQ(p.marker, 0x40);
    EXPECT_EQ(p.easting, report.easting);
    EXPECT_EQ(p.northing, report.northing);
    EXPECT_EQ(p.speedKmh, report.speedKmh);
    EXPECT_EQ(p.satelliteLevel, report.satelliteLevel);
    EXPECT_EQ(std::memcmp(&p.fixTime, &report.fixTime, sizeof p.fixTime), 0);
    EXPECT_EQ(p.referenceHeading, report.referenceHeading);
    EXPECT_EQ(p.heading, report.heading);
}

TEST(Track, StopsAtTwentyEightThousandEightHundredPoints) {
    // One place more than the log may use, so that a write past the end lands in memory the test
    // owns and can look at.
    auto track = std::make_unique<TrackPoint[]>(kTrackCapacity + 1);
    track[kTrackCapacity].marker = 0;  // a guard just past the log
    std::int32_t count = 0;
    PositionReport report{};
    for (int i = 0; i < kTrackCapacity; ++i) {
        // Numbers the points from 1, so the first and last entries show below that nothing was
        // overwritten or shifted.
        report.easting = i + 1;
        ASSERT_TRUE(appendTrackPoint(report, track.get(), count));
    }
    EXPECT_EQ(count, 28800);
    // Would show up in track[0] if a full log started again from the beginning, or in the guard's
    // place if it ran on. A refused append must also leave the count alone.
    report.easting = -1;
    EXPECT_FALSE(appendTrackPoint(report, track.get(), count));
    EXPECT_EQ(count, 28800);
    EXPECT_EQ(track[kTrackCapacity].marker, 0);
    EXPECT_EQ(track[0].easting, 1);
    EXPECT_EQ(track[kTrackCapacity - 1].easting, 28800);
}

// 36 bytes times 28800 points is 1036800, within the limit; 40 bytes each would make 1152000 and
// fail.
TEST(Track, PointIsAboutThirtySixBytes) {
    // The whole log must stay near one megabyte.
    EXPECT_LE(sizeof(TrackPoint) * kTrackCapacity, 1100000u);
}

using Handle = const int*;
// Only the addresses matter: they serve as distinct non-null handles, and the integers behind them
// are never read. Twelve leaves some over for the eleventh and for windows never registered.
const int windows[12] = {};
Handle window(int i) { return &windows[i]; }

// An add returns 1 when the window was taken and 0 for a null handle, a window already present or
// a full registry. The count and the array belong to the caller, and a refusal changes neither.
TEST(Registry, HoldsTenDistinctWindowsInOrder) {
    std::uint8_t count = 0;
    Handle entries[kMaxListeners] = {};
    EXPECT_EQ(addListenerTo(count, entries, Handle{}), 0);  // null
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(addListenerTo(count, entries, window(i)), 1);
        EXPECT_EQ(addListenerTo(count, entries, window(i)), 0);  // twice
    }
    EXPECT_EQ(count, 10);
    EXPECT_EQ(addListenerTo(count, entries, window(10)), 0);  // the eleventh
    EXPECT_EQ(addListenerTo(count, entries, Handle{}), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(entries[i], window(i));
}

// A removal returns the place the window held, or -1 when it is not registered. Later entries move
// down by one, and the place freed at the end is set back to null.
TEST(Registry, RemovalKeepsTheOrderOfTheOthers) {
    std::uint8_t count = 0;
    Handle entries[kMaxListeners] = {};
    EXPECT_EQ(removeListenerFrom(count, entries, window(0)), -1);  // empty
    for (int i = 0; i < 3; ++i) addListenerTo(count, entries, window(i));
    EXPECT_EQ(removeListenerFrom(count, entries, window(7)), -1);
    // The unused places hold null, so a search that went past the count would find this handle
    // there.
    EXPECT_EQ(removeListenerFrom(count, entries, Handle{}), -1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(removeListenerFrom(count, entries, window(1)), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(entries[0], window(0));
    EXPECT_EQ(entries[1], window(2));
    EXPECT_EQ(entries[2], Handle{});
    EXPECT_EQ(removeListenerFrom(count, entries, window(1)), -1);
    // A freed place is taken again at the end.
    EXPECT_EQ(addListenerTo(count, entries, window(1)), 1);
    EXPECT_EQ(entries[2], window(1));
}

// Taking out the last entry moves nothing, while taking out the first moves all the others:
// windows 1 to 8 end up in places 0 to 7.
TEST(Registry, FullRegistryCanLoseItsLastAndFirst) {
    std::uint8_t count = 0;
    Handle entries[kMaxListeners] = {};
    for (int i = 0; i < 10; ++i) addListenerTo(count, entries, window(i));
    EXPECT_EQ(removeListenerFrom(count, entries, window(9)), 9);
    EXPECT_EQ(removeListenerFrom(count, entries, window(0)), 0);
    EXPECT_EQ(count, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(entries[i], window(i + 1));
    EXPECT_EQ(entries[8], Handle{});
    EXPECT_EQ(entries[9], Handle{});
    clearListeners(count, entries);
    EXPECT_EQ(count, 0);
    for (Handle entry : entries) EXPECT_EQ(entry, Handle{});
}

}  // namespace
