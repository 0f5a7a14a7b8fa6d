// Compares two decoded records whole, as table tests of a decoder do, and names every field
// that differs: a failing test shows all that went wrong in one line per field.
#pragma once

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "nmea/gps_fix.h"

namespace fixdiff {

inline std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}
inline std::string shown(char value) {
    return value ? std::string("'") + value + "'" : std::string("NUL");
}
inline std::string shown(long long value) { return std::to_string(value); }

// Doubles read as sent are held to a few units in the last place, as EXPECT_DOUBLE_EQ holds
// them; the seconds come out of arithmetic on the sent minutes and are held to a billionth of
// a second of arc.
inline bool closeEnough(double expected, double actual, bool seconds) {
    // A whole number of minutes leaves no seconds at all: held exactly, not to the billionth.
    if (seconds && expected != 0) return std::fabs(expected - actual) <= 1e-9;
    const double scale = std::fmax(std::fabs(expected), std::fabs(actual));
    return std::fabs(expected - actual) <= 4 * std::numeric_limits<double>::epsilon() * scale;
}

class Differences {
public:
    template <typename T>
    void whole(const std::string& name, T expected, T actual) {
        if (expected != actual)
            add(name, shown(static_cast<long long>(expected)), shown(static_cast<long long>(actual)));
    }
    void letter(const std::string& name, char expected, char actual) {
        if (expected != actual) add(name, shown(expected), shown(actual));
    }
    void number(const std::string& name, double expected, double actual, bool seconds = false) {
        if (!closeEnough(expected, actual, seconds)) add(name, shown(expected), shown(actual));
    }
    const std::string& text() const { return text_; }

private:
    void add(const std::string& name, const std::string& expected, const std::string& actual) {
        text_ += name + ": expected " + expected + ", got " + actual + "\n";
    }
    std::string text_;
};

// Empty when the records match; otherwise one line per differing field.
inline std::string describeDifferences(const GpsFix& expected, const GpsFix& actual) {
    Differences d;
    d.whole("utc.wYear", expected.utc.wYear, actual.utc.wYear);
    d.whole("utc.wMonth", expected.utc.wMonth, actual.utc.wMonth);
    d.whole("utc.wDayOfWeek", expected.utc.wDayOfWeek, actual.utc.wDayOfWeek);
    d.whole("utc.wDay", expected.utc.wDay, actual.utc.wDay);
    d.whole("utc.wHour", expected.utc.wHour, actual.utc.wHour);
    d.whole("utc.wMinute", expected.utc.wMinute, actual.utc.wMinute);
    d.whole("utc.wSecond", expected.utc.wSecond, actual.utc.wSecond);
    d.whole("utc.wMilliseconds", expected.utc.wMilliseconds, actual.utc.wMilliseconds);
    d.letter("status", expected.status, actual.status);
    d.number("latitudeRaw", expected.latitudeRaw, actual.latitudeRaw);
    d.number("longitudeRaw", expected.longitudeRaw, actual.longitudeRaw);
    d.number("latDeg", expected.latDeg, actual.latDeg);
    d.number("latMin", expected.latMin, actual.latMin);
    d.number("latSec", expected.latSec, actual.latSec, true);
    d.number("lonDeg", expected.lonDeg, actual.lonDeg);
    d.number("lonMin", expected.lonMin, actual.lonMin);
    d.number("lonSec", expected.lonSec, actual.lonSec, true);
    d.letter("latHemisphere", expected.latHemisphere, actual.latHemisphere);
    d.letter("lonHemisphere", expected.lonHemisphere, actual.lonHemisphere);
    d.number("speedKnots", expected.speedKnots, actual.speedKnots);
    d.number("altitude", expected.altitude, actual.altitude);
    d.number("hdop", expected.hdop, actual.hdop);
    d.whole("course", expected.course, actual.course);
    d.letter("fixMode", expected.fixMode, actual.fixMode);
    for (int i = 0; i < kSatelliteSlots; ++i)
        d.whole("usedPrn[" + std::to_string(i) + "]", expected.usedPrn[i], actual.usedPrn[i]);
    d.number("pdop", expected.pdop, actual.pdop);
    d.whole("satellitesInView", expected.satellitesInView, actual.satellitesInView);
    for (int i = 0; i < kSatelliteSlots; ++i) {
        const std::string slot = "satellites[" + std::to_string(i) + "].";
        const SatelliteInView& e = expected.satellites[i];
        const SatelliteInView& a = actual.satellites[i];
        d.whole(slot + "prn", e.prn, a.prn);
        d.whole(slot + "elevation", e.elevation, a.elevation);
        d.whole(slot + "azimuth", e.azimuth, a.azimuth);
        d.whole(slot + "snr", e.snr, a.snr);
    }
    return d.text();
}

}  // namespace fixdiff
