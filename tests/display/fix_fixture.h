// A fix with every text field of the status view set, shared by the layout and renderer tests.
#pragma once

#include "nmea/gps_fix.h"

inline GpsFix fixWithFields() {
    GpsFix fix{};
    fix.latHemisphere = 'N';
    fix.latDeg = 25;
    fix.latMin = 2;
    fix.latSec = 12.34;
    fix.lonHemisphere = 'E';
    fix.lonDeg = 121;
    fix.lonMin = 33;
    fix.lonSec = 7.06;
    fix.hdop = 1.2;
    fix.pdop = 2.0;
    fix.fixMode = '3';
    fix.course = 5;
    fix.speedKnots = 10.0;
    fix.altitude = 12.9;
    return fix;
}
