/*
 * Feeds single NMEA sentences to a decoder and compares the return value, the decoder's state and
 * the fix with values worked out by hand. Sentences act on a shared fix one after another, so many
 * tests check what a sentence leaves alone as well as what it writes. RMC tests common to both
 * variants complete a GSV cycle first, because the Pocket PC decoder refuses RMC until then. The
 * last part is compiled per variant and pins down where the two differ: that gate and the checksum
 * on Pocket PC, the sentence counter on the desktop.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/variant.h"
#include "nmea/nmea_decoder.h"
#include "tests/nmea/fix_differences.h"
#include "tests/nmea/sentence_fixtures.h"

namespace {

using fixdiff::describeDifferences;

// Day of week and milliseconds stay zero.
SYSTEMTIME utcOf(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME t{};
    t.wYear = static_cast<std::uint16_t>(year);
    t.wMonth = static_cast<std::uint16_t>(month);
    t.wDay = static_cast<std::uint16_t>(day);
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    t.wSecond = static_cast<std::uint16_t>(second);
    return t;
}

// What completeCycle() leaves in a fresh record: its one satellite.
GpsFix afterCycle() {
    GpsFix fix{};
    fix.satellitesInView = 1;
    fix.satellites[0] = {7, 40, 100, 35};
    return fix;
}

// GoogleTest builds a new fixture for each test, so each one starts with a fresh decoder and an
// all-zero fix. Within a test both persist from one decode() to the next.
class Decoder : public ::testing::Test {
protected:
    NmeaDecoder decoder;
    GpsFix fix{};

    int decode(const std::string& line) {
        return decoder.decode(line.data(), static_cast<int>(line.size()), &fix);
    }
    // Completes a one-message GSV cycle, which the Pocket PC decoder needs before any RMC.
    void completeCycle() { ASSERT_EQ(decode(framed("GPGSV,1,1,01,07,40,100,35")), 1); }
};

const std::string kRmc =
    framed("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");

// The whole record is compared, so a field that RMC should not touch shows up too; the expected
// value therefore starts from the satellite of the completed cycle. Latitude 4807.038 splits into
// 48 degrees and 7.038 minutes, and 0.038 of a minute is 2.28 seconds. The two-digit year 94
// becomes 2094, and course 084.4 loses its fraction.
TEST_F(Decoder, RmcFillsTimePositionSpeedAndCourse) {
    completeCycle();
    ASSERT_EQ(decode(kRmc), 1);
    GpsFix expected = afterCycle();
    expected.utc = utcOf(2094, 3, 23, 12, 35, 19);
    expected.status = 'A';
    expected.latitudeRaw = 4807.038;
    expected.latDeg = 48;
    expected.latMin = 7;
    expected.latSec = 2.28;
    expected.longitudeRaw = 1131.0;
    expected.lonDeg = 11;
    expected.lonMin = 31;
    expected.lonSec = 0;
    expected.latHemisphere = 'N';
    expected.lonHemisphere = 'E';
    expected.speedKnots = 22.4;
    expected.course = 84;
    EXPECT_EQ(describeDifferences(expected, fix), "");
}

TEST_F(Decoder, EmptyPositionDropsRawValuesButKeepsTheLastSplitPosition) {
    completeCycle();
    decode(kRmc);
    // The position fields are empty but the time is not. Raw values and hemispheres go to zero
    // while degrees, minutes and seconds stay from the earlier fix, so the split position alone
    // does not tell whether it is current.
    ASSERT_EQ(decode(framed("GPRMC,123520,V,,,,,,,230394,,")), 1);
    EXPECT_EQ(fix.status, 'V');
    EXPECT_EQ(fix.latitudeRaw, 0);
    EXPECT_EQ(fix.longitudeRaw, 0);
    EXPECT_EQ(fix.latHemisphere, '\0');
    EXPECT_EQ(fix.lonHemisphere, '\0');
    EXPECT_DOUBLE_EQ(fix.latDeg, 48);
    EXPECT_DOUBLE_EQ(fix.lonMin, 31);
    EXPECT_EQ(fix.utc.wSecond, 20);
}

TEST_F(Decoder, RmcWithoutTimeOrDateKeepsThePreviousValues) {
    completeCycle();
    decode(kRmc);
    ASSERT_EQ(decode(framed("GPRMC,,V,,,,,,,,,")), 1);
    EXPECT_EQ(fix.utc.wHour, 12);
    EXPECT_EQ(fix.utc.wMinute, 35);
    EXPECT_EQ(fix.utc.wSecond, 19);
    EXPECT_EQ(fix.utc.wYear, 2094);
    EXPECT_EQ(fix.utc.wDay, 23);

    // On a fresh fix an empty date stays the zero date instead of becoming the year 2000.
    NmeaDecoder other;
    GpsFix fresh{};
    // A cycle with no satellites still counts as complete, which lets the following RMC through on
    // Pocket PC.
    std::string gsv = framed("GPGSV,1,1,00");
    other.decode(gsv.data(), static_cast<int>(gsv.size()), &fresh);
    // A time of only four digits gives hour 12 and minute 34, and the missing seconds read as
    // zero.
    std::string rmc = framed("GPRMC,1234,V,,,,,,,,,");
    ASSERT_EQ(other.decode(rmc.data(), static_cast<int>(rmc.size()), &fresh), 1);
    EXPECT_EQ(fresh.utc.wYear, 0);
    EXPECT_EQ(fresh.utc.wHour, 12);
    EXPECT_EQ(fresh.utc.wMinute, 34);
    EXPECT_EQ(fresh.utc.wSecond, 0);
}

TEST_F(Decoder, RmcCourseAndCentury) {
    completeCycle();
    // The course is cut, not rounded: 359.99 gives 359. Year 00 becomes 2000, unlike the empty
    // date above, which leaves the year at 0.
    decode(framed("GPRMC,000000,A,2503.1234,N,12134.5678,E,0.0,359.99,010100,,"));
    EXPECT_EQ(fix.course, 359);
    EXPECT_EQ(fix.utc.wYear, 2000);
    // A course of 98 nines is far beyond an int and must end at the largest int value.
    decode(framed("GPRMC,000000,A,2503.1234,N,12134.5678,E,0.0," + std::string(98, '9') + ",010100,,"));
    EXPECT_EQ(fix.course, 2147483647);  // found by the fuzzer: no out-of-range conversion
    EXPECT_EQ(fix.utc.wMonth, 1);
    EXPECT_EQ(fix.utc.wDay, 1);
    EXPECT_DOUBLE_EQ(fix.lonDeg, 121);
    // From 12134.5678 the minutes are 34.5678, and 0.5678 times 60 is 34.068 seconds. The split is
    // done in floating point, hence the tolerance.
    EXPECT_NEAR(fix.lonSec, 34.068, 1e-9);
}

// One expected record grows with each sentence, so a field changed by the wrong sentence is
// caught. The position and time in GGA are not stored: only hdop and altitude may differ from zero
// after it.
TEST_F(Decoder, GgaAndGsaFillDopsAltitudeModeAndUsedSatellites) {
    GpsFix expected{};
    EXPECT_EQ(decode(framed("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")), 1);
    expected.hdop = 0.9;
    expected.altitude = 545.4;
    EXPECT_EQ(describeDifferences(expected, fix), "");

    decode(framed("GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,-12.5,M,46.9,M,,"));
    // A height below zero, here -12.5, is stored as 0.
    expected.altitude = 0;
    EXPECT_EQ(describeDifferences(expected, fix), "");

    EXPECT_EQ(decode(framed("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")), 1);
    expected.fixMode = '3';
    // Empty fields keep their place as 0, so the list has gaps and a reader must go through all
    // twelve entries instead of stopping at the first zero.
    const std::uint8_t used[12] = {4, 5, 0, 9, 12, 0, 0, 24, 0, 0, 0, 0};
    std::memcpy(expected.usedPrn, used, sizeof used);
    // Only the first of the three closing figures is taken. The second, 1.3, must not replace the
    // hdop of 0.9 that came from GGA.
    expected.pdop = 2.5;
    EXPECT_EQ(describeDifferences(expected, fix), "");
}

TEST_F(Decoder, ShortGsaReadsItsMissingFieldsAsEmpty) {
    decode(framed("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"));
    decode(framed("GPGSA,A,2,300"));
    EXPECT_EQ(fix.fixMode, '2');
    // A used satellite number is kept in one byte, so 300 is stored as 44.
    EXPECT_EQ(fix.usedPrn[0], 300 & 0xFF);
    // The first sentence had filled several of these entries, so this also shows that a short GSA
    // clears the old ones.
    for (int i = 1; i < 12; ++i) EXPECT_EQ(fix.usedPrn[i], 0) << i;  // not the checksum digits
    EXPECT_EQ(fix.pdop, 0);
}

// Message n fills the four slots from 4 * (n - 1): message 2 writes slots 4 to 7, and satellite
// 24, second in message 3, lands in slot 9. The result is 0 until the last message of the cycle,
// although the table is already being filled.
TEST_F(Decoder, GsvCycleFillsTheTableAndCompletesAtItsLastMessage) {
    EXPECT_EQ(decode(framed("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00")), 0);
    EXPECT_EQ(fix.satellitesInView, 11);
    EXPECT_EQ(fix.satellites[0].prn, 3);
    EXPECT_EQ(fix.satellites[1].azimuth, 270);
    EXPECT_EQ(fix.satellites[3].elevation, 6);
    for (int i = 4; i < 12; ++i) EXPECT_EQ(fix.satellites[i].prn, 0);
    EXPECT_EQ(decode(framed("GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00")), 0);
    EXPECT_EQ(decode(framed("GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00")), 1);
    EXPECT_EQ(decoder.cycleComplete, 1);
    EXPECT_EQ(fix.satellites[9].prn, 24);
    EXPECT_EQ(fix.satellites[9].snr, 43);
    // The missing fourth entry reads as zero, not as the checksum digits.
    EXPECT_EQ(fix.satellites[11].prn, 0);
    EXPECT_EQ(fix.satellites[11].elevation, 0);

    EXPECT_EQ(decode(framed("GPGSV,1,1,01,07,40,100,35")), 1);
}

TEST_F(Decoder, ShorterCycleClearsWhatTheLongerOneLeft) {
    decode(framed("GPGSV,3,1,12,01,10,010,11,02,20,020,12,03,30,030,13,04,40,040,14"));
    decode(framed("GPGSV,3,2,12,05,10,050,15,06,20,060,16,07,30,070,17,08,40,080,18"));
    decode(framed("GPGSV,3,3,12,09,10,090,19,10,20,100,20,11,30,110,21,12,40,120,22"));
    EXPECT_EQ(fix.satellites[11].prn, 12);
    decode(framed("GPGSV,2,1,08,21,10,010,11,22,20,020,12,23,30,030,13,24,40,040,14"));
    // Message 1 opens a new cycle: completion is withdrawn, and slots 4 to 11 are emptied at once
    // instead of when the cycle ends.
    EXPECT_EQ(decoder.cycleComplete, 0);
    for (int i = 4; i < 12; ++i) EXPECT_EQ(fix.satellites[i].prn, 0);
    EXPECT_EQ(decode(framed("GPGSV,2,2,08,25,10,050,15,26,20,060,16,27,30,070,17,28,40,080,18")), 1);
    EXPECT_EQ(fix.satellites[7].prn, 28);
    for (int i = 8; i < 12; ++i) EXPECT_EQ(fix.satellites[i].prn, 0);
}

// The table has twelve slots, which three messages fill; a fourth would start at slot 12, past the
// end. It still completes the cycle, and satellitesInView keeps the announced 14, so it must not
// be used as a bound for reading the table. Message 0 would start at slot -4 and is likewise kept
// out.
TEST_F(Decoder, FourthGsvMessageStoresNothing) {
    const char* cycle[] = {
        "GPGSV,4,1,14,01,10,010,11,02,20,020,12,03,30,030,13,04,40,040,14",
        "GPGSV,4,2,14,05,10,050,15,06,20,060,16,07,30,070,17,08,40,080,18",
        "GPGSV,4,3,14,09,10,090,19,10,20,100,20,11,30,110,21,12,40,120,22",
    };
    for (const char* m : cycle) decode(framed(m));
    GpsFix before = fix;
    EXPECT_EQ(decode(framed("GPGSV,4,4,14,13,10,130,23,14,20,140,24")), 1);
    EXPECT_EQ(fix.satellitesInView, 14);
    EXPECT_EQ(std::memcmp(fix.satellites, before.satellites, sizeof fix.satellites), 0);
    // Message 0 stores nothing either, and still counts as the cycle's state says.
    decode(framed("GPGSV,4,0,14,15,10,130,23"));
    EXPECT_EQ(std::memcmp(fix.satellites, before.satellites, sizeof fix.satellites), 0);
}

TEST_F(Decoder, OnlyTheFourExactNamesAreDecoded) {
    // With the cycle complete, an RMC would be accepted in both variants, so a result of 0 below
    // comes from the name alone.
    completeCycle();
    GpsFix before = fix;
    // Covers a name that is too long, one in lower case, another talker, one cut short and two
    // other sentence types.
    for (const char* name : {"GPRMCX", "gprmc", "GNRMC", "GPRM", "GPVTG", "PSRF"}) {
        std::string line = framed(std::string(name) + ",123519,A,4807.038,N,01131.000,E,1,1,230394,,");
        EXPECT_EQ(decode(line), 0) << name;
    }
    EXPECT_EQ(decode("$\r"), 0);
    EXPECT_EQ(decode(""), 0);
    EXPECT_EQ(std::memcmp(&fix, &before, sizeof fix), 0);
}

#if ORBISK_POCKETPC

TEST_F(Decoder, PocketPcTakesRmcOnlyWhileTheGsvCycleIsComplete) {
    EXPECT_EQ(decoder.firstReportPending, 1);
    // No cycle has completed yet, so the sentence is dropped whole: neither its date nor its
    // position reaches the fix.
    EXPECT_EQ(decode(kRmc), 0);
    EXPECT_EQ(fix.utc.wYear, 0);
    EXPECT_EQ(fix.latitudeRaw, 0);
    // Five satellites take two messages; the gate stays shut after the first and opens with the
    // second.
    decode(framed("GPGSV,2,1,05,01,10,010,11,02,20,020,12,03,30,030,13,04,40,040,14"));
    EXPECT_EQ(decode(kRmc), 0);  // between message 1 and the last one
    decode(framed("GPGSV,2,2,05,05,10,050,15"));
    EXPECT_EQ(decode(kRmc), 1);
    EXPECT_EQ(fix.utc.wYear, 2094);
    EXPECT_EQ(decoder.firstReportPending, 1);  // the decoder never clears it
}

TEST_F(Decoder, PocketPcIgnoresASentenceWithAWrongChecksum) {
    std::string bad = framed("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    // Whatever character stands here, it is replaced by a different one, so the sentence no longer
    // matches its checksum.
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    EXPECT_EQ(decode(bad), 0);
    EXPECT_EQ(fix.altitude, 0);
}

#else

// The steps share one decoder and must run in this order. Each decoded sentence adds one to the
// counter, including GSV messages that return 0 because their cycle is still open, and RMC sets it
// back to 0.
TEST_F(Decoder, DesktopCountsSentencesSinceRmc) {
    const struct {
        std::string line;
        int result;
        int since;
    } sequence[] = {
        {framed("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 1, 1},
        {framed("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"), 1, 2},
        {framed("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"), 0, 3},
        {framed("GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00"), 0, 4},
        {framed("GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00"), 1, 5},
        {kRmc, 1, 0},
    };
    for (const auto& step : sequence) {
        EXPECT_EQ(decode(step.line), step.result) << step.line;
        EXPECT_EQ(decoder.sentencesSinceRmc, step.since) << step.line;
    }
}

TEST_F(Decoder, DesktopDecodesRmcWithoutGsvAndIgnoresChecksums) {
    EXPECT_EQ(decode(kRmc), 1);
    std::string bad = kRmc;
    // The seven characters of "$GPRMC," come first, so index 8 is the second hour digit and 12
    // turns into 19.
    bad[8] = '9';  // hour 19, checksum now wrong
    EXPECT_EQ(decode(bad), 1);
    EXPECT_EQ(fix.utc.wHour, 19);
}

TEST_F(Decoder, DesktopCounterHoldsAtItsLimitInsteadOfWrapping) {
    std::string gga = framed("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    // 300 sentences without an RMC run past the limit; a count that wrapped at 256 would end at
    // 44.
    for (int i = 0; i < 300; ++i) decode(gga);
    EXPECT_EQ(decoder.sentencesSinceRmc, 255);
}

#endif

}  // namespace
