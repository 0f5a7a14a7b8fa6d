// The engine's position report and track log, and the arithmetic that turns one announced fix
// into an updated report. Plain C++ without the platform: the Win32 engine runs it on the
// serial reader thread, and the native tests run it directly.
#pragma once

#include <cstdint>

#include "base/speed_units.h"
#include "base/system_time.h"
#include "nmea/gps_fix.h"

// What the latest notification is about. 2 is never used.
enum ReportState : std::uint8_t {
    ReportOpened = 0,
    ReportClosed = 1,
    ReportNoFix = 3,
    ReportFix = 4,
};

// Handed to listeners by address; a listener copies what it needs while it handles the
// notification.
struct PositionReport {
    std::uint8_t state;
    std::int32_t easting;       // TM2 metres of the latest valid fix, truncated toward zero
    std::int32_t northing;
    std::int32_t prevEasting;   // easting before the latest valid fix (or before close)
    std::int32_t prevNorthing;
    std::uint16_t speedKmh;     // knots x 1.86, truncated
    std::uint8_t satelliteLevel;
    SYSTEMTIME fixTime;
    std::int32_t headingChanged;     // 1 when the latest fix turned 20 degrees or more
    std::uint16_t referenceHeading;  // turns are measured against this
    std::uint16_t heading;           // 360 - course, kept while slower than 10 km/h
};

// One accepted position of the in-memory track log.
struct TrackPoint {
    std::uint8_t marker;  // always kTrackMarker
    std::int32_t easting;
    std::int32_t northing;
    std::uint16_t speedKmh;
    std::uint8_t satelliteLevel;
    SYSTEMTIME fixTime;
    std::uint16_t referenceHeading;
    std::uint16_t heading;
};

inline constexpr std::int32_t kTrackCapacity = 28800;  // eight hours at one point a second
inline constexpr std::uint8_t kTrackMarker = 0x40;
inline constexpr double kMaxKnots = 108;
// Below this speed the course a receiver reports is noise, so the heading is kept.
inline constexpr std::uint16_t kHeadingMinKmh = 10;
inline constexpr int kHeadingChangeDegrees = 20;

// Speeds outside 0 to 108 knots are receiver garbage: such a fix is ignored completely.
bool passesSpeedGate(double knots);

std::uint16_t speedKmhFromKnots(double knots);

// The satellite figure: 0 without a valid fix; otherwise from the count of satellites heard
// with a nonzero SNR: 0->0, 1->5, 2->0, 3..8 -> 1..6, 9 or more -> 5.
std::uint8_t satelliteLevel(const GpsFix* fix);

// 360 minus the course, in 16 bits (a course of 0 gives 360).
std::uint16_t headingFromCourse(std::int32_t course);

// Grid metres to the report's whole metres, truncated toward zero. Values the 32-bit fields
// cannot hold (a corrupt position far outside any grid) are clamped, and a NaN gives 0.
std::int32_t truncateToMetres(double metres);

// Sets headingChanged, and moves referenceHeading to heading on a turn of 20 degrees or more.
// The two headings are compared without wrap-around at 360.
void detectHeadingChange(PositionReport& report);

enum class FixOutcome {
    Ignored,      // outside the speed gate: the report is left as it was
    NoFix,        // state set to ReportNoFix
    OutsideGrid,  // report updated but not inside the positive grid quadrant: no track point
    Accepted,     // report updated and heading checked: append a track point
};

// True when updateReport will need the fix's grid position (the caller projects only then).
bool needsGridPosition(const GpsFix& fix);

// Applies one announced fix to the report, given the grid position of that fix (used only
// when needsGridPosition is true).
FixOutcome updateReport(PositionReport& report, const GpsFix& fix, double gridEasting,
                        double gridNorthing);

// Appends the report as the next point unless the log is full. True when a point was added.
bool appendTrackPoint(const PositionReport& report, TrackPoint* track, std::int32_t& trackCount);
