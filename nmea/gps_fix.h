// The decoded receiver state: one record written field by field by the sentence parsers.
#pragma once

#include <cstdint>

#include "base/system_time.h"

inline constexpr int kSatelliteSlots = 12;

struct SatelliteInView {
    std::int32_t prn;        // 0 marks an empty entry
    std::int32_t elevation;  // degrees, 0 to 90
    std::int32_t azimuth;    // degrees true, 0 to 359
    std::int32_t snr;        // dB-Hz, 0 when not tracked
};

// All positions are magnitudes: the hemisphere letters are kept beside them and never applied
// as a sign. Every field keeps its last value until a sentence of the kind that fills it
// arrives. A fresh record is all zeros.
struct GpsFix {
    SYSTEMTIME utc;  // from RMC time and date; day of week and milliseconds stay 0
    char status;     // 'A' valid, 'V' warning, NUL when empty
    double latitudeRaw;   // ddmm.mmmm as sent, 0 when empty
    double longitudeRaw;  // dddmm.mmmm as sent, 0 when empty
    double latDeg;
    double latMin;
    double latSec;
    double lonDeg;
    double lonMin;
    double lonSec;
    char latHemisphere;  // 'N' or 'S', NUL when empty
    char lonHemisphere;  // 'E' or 'W', NUL when empty
    double speedKnots;
    double altitude;  // metres (GGA); below sea level reads as 0
    double hdop;
    std::int32_t course;  // whole degrees true, fraction cut off
    char fixMode;         // '1' none, '2' 2D, '3' 3D, NUL when empty
    std::uint8_t usedPrn[kSatelliteSlots];  // 0 marks an empty slot
    double pdop;
    std::uint8_t satellitesInView;  // the receiver's own count; may exceed 12
    SatelliteInView satellites[kSatelliteSlots];
};

// Number of satellite entries a reader may look at: never more than the table holds.
inline int satelliteEntriesInUse(const GpsFix& fix) {
    return fix.satellitesInView < kSatelliteSlots ? fix.satellitesInView : kSatelliteSlots;
}
