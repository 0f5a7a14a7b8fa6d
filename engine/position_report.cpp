/*
 * Turns one decoded fix into the next state of a PositionReport, then copies accepted reports into
 * a fixed-size track array. The caller asks needsGridPosition first, projects the fix if told to,
 * passes the result to updateReport and appends a track point only on Accepted. The report carries
 * state from fix to fix: the previous position, the kept heading and the reference for turns all
 * come from earlier calls.
 */
#include "engine/position_report.h"

#include <cmath>
#include <cstdint>
#include <limits>

bool passesSpeedGate(double knots) {
    // Written so that a NaN speed fails the gate as well.
    return knots >= 0 && knots <= kMaxKnots;
}

std::uint16_t speedKmhFromKnots(double knots) {
    if (!passesSpeedGate(knots)) return 0;
    // The gate bounds the product, so the cast cannot overflow: 108 knots gives 200.88, stored as
    // 200.
    return static_cast<std::uint16_t>(knots * kKmhPerKnot);
}

std::uint8_t satelliteLevel(const GpsFix* fix) {
    if (!fix || fix->status != 'A') return 0;
    std::uint8_t heard = 0;
    const int entries = satelliteEntriesInUse(*fix);
    for (int i = 0; i < entries; ++i)
        if (fix->satellites[i].snr != 0) ++heard;
    // The figure was defined in 8-bit arithmetic: one satellite wraps to 255 and ends as 5.
    if (heard != 0) heard = static_cast<std::uint8_t>(heard - 2);
    return heard > 6 ? 5 : heard;
}

std::uint16_t headingFromCourse(std::int32_t course) {
    return static_cast<std::uint16_t>(360 - course);
}

std::int32_t truncateToMetres(double metres) {
    // NaN compares false with both limits below and would otherwise reach the cast, which is
    // undefined for it.
    if (std::isnan(metres)) return 0;
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (metres <= lowest) return std::numeric_limits<std::int32_t>::min();
    if (metres >= highest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(metres);
}

void detectHeadingChange(PositionReport& report) {
    if (report.speedKmh <= kHeadingMinKmh) {
        report.headingChanged = 0;
        return;
    }
    // Measured from the last reference, not the last fix, so slow turns add up: from 90, a heading
    // of 100 changes nothing, then 111 makes 21 and becomes the reference.
    const int turn = static_cast<int>(report.heading) - static_cast<int>(report.referenceHeading);
    if (turn <= -kHeadingChangeDegrees || turn >= kHeadingChangeDegrees) {
        report.headingChanged = 1;
        report.referenceHeading = report.heading;
    } else {
        report.headingChanged = 0;
    }
}

bool needsGridPosition(const GpsFix& fix) {
    // Must match the tests in updateReport; a fix accepted there without a projection would arrive
    // as 0, 0 and end as OutsideGrid.
    return passesSpeedGate(fix.speedKnots) && fix.status == 'A';
}

FixOutcome updateReport(PositionReport& report, const GpsFix& fix, double gridEasting,
                        double gridNorthing) {
    if (!passesSpeedGate(fix.speedKnots)) return FixOutcome::Ignored;
    if (fix.status != 'A') {
        report.state = ReportNoFix;
        return FixOutcome::NoFix;
    }
    report.fixTime = fix.utc;
    // Saved before the new position overwrites it.
    report.prevEasting = report.easting;
    report.prevNorthing = report.northing;
    report.state = ReportFix;
    report.easting = truncateToMetres(gridEasting);
    report.northing = truncateToMetres(gridNorthing);
    report.speedKmh = speedKmhFromKnots(fix.speedKnots);
    report.satelliteLevel = satelliteLevel(&fix);
    if (report.speedKmh > kHeadingMinKmh) report.heading = headingFromCourse(fix.course);
    // Tested after truncation, so 0.9 m counts as outside. The new position stays in the report
    // and becomes the next fix's previous one, while headingChanged keeps its old value.
    if (report.easting <= 0 || report.northing <= 0) return FixOutcome::OutsideGrid;
    detectHeadingChange(report);
    return FixOutcome::Accepted;
}

bool appendTrackPoint(const PositionReport& report, TrackPoint* track, std::int32_t& trackCount) {
    if (trackCount < 0 || trackCount >= kTrackCapacity) return false;
    TrackPoint& point = track[trackCount];
    point.marker = kTrackMarker;
    point.easting = report.easting;
    point.northing = report.northing;
    point.speedKmh = report.speedKmh;
    point.satelliteLevel = report.satelliteLevel;
    point.fixTime = report.fixTime;
    point.referenceHeading = report.referenceHeading;
    point.heading = report.heading;
    ++trackCount;
    return true;
}
