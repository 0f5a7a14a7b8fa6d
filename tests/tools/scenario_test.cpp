// The simulator's generated receiver, checked the way a decoder would see it: sentence by sentence.
#include "tools/gpssim/scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "engine/tm2_projector.h"
#include "tools/gpssim/checksum.h"

namespace {

using gpssim::Scenario;

// Start second shared by the scenarios below. It falls on a whole hour, so the clock fields follow
// easily from an offset: kStart + 61 must read 080101.000, dated 211226.
constexpr std::int64_t kStart = 1797840000;  // 2026-12-21T08:00:00Z
// One knot is about 0.514 m/s, so at one cycle a second 130 knots should move the receiver about
// 66.9 m between fixes.
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;
constexpr double kDegree = 3.14159265358979323846 / 180;

// Composes the cycle for one second and cuts it after each CR LF, keeping those two bytes on the
// line so that framing, checksum and length can be checked on exactly what was sent. A cycle that
// composeCycle refuses with 0 bytes gives an empty vector, so callers must check the size before
// they index.
std::vector<std::string> sentencesOf(const Scenario& s, std::int64_t utc) {
    char buffer[gpssim::kMaxCycleBytes];
    std::size_t n = s.composeCycle(utc, buffer, sizeof buffer);
    std::vector<std::string> lines;
    std::string text(buffer, n);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));  // a line without its CR LF: the test below catches it
            break;
        }
        lines.push_back(text.substr(at, end + 2 - at));
        at = end + 2;
    }
    return lines;
}

// Splits what lies between the leading character and the '*' at its commas. Empty fields are kept,
// so an index stays the field's position in the sentence, with the address (GPRMC) at 0; the
// no-fix checks rely on this. On the last field comma is npos, and substr clamps the oversized
// count to the end of the body. The sentence must not be empty.
std::vector<std::string> fields(const std::string& sentence) {
    std::vector<std::string> out;
    std::string body = sentence.substr(1, sentence.find('*') - 1);
    std::size_t at = 0;
    for (;;) {
        std::size_t comma = body.find(',', at);
        out.push_back(body.substr(at, comma - at));
        if (comma == std::string::npos) return out;
        at = comma + 1;
    }
}

// Turns an NMEA angle into decimal degrees: "2501.9801" with 2 degree digits is 25 + 1.9801/60 =
// 25.0330, and "12130.8522" with 3 is 121.5142. The result has no sign, since the hemisphere is a
// field of its own. An empty field would make substr throw, so callers first make sure that the
// RMC status is A.
double degreesOf(const std::string& ddmm, int degreeDigits) {
    return std::atof(ddmm.substr(0, degreeDigits).c_str()) + std::atof(ddmm.substr(degreeDigits).c_str()) / 60.0;
}

TEST(ScenarioCycle, EverySentenceIsFramedInOrderWithItsChecksum) {
    Scenario s(7, kStart);
    for (std::int64_t t = kStart; t < kStart + 3600; ++t) {
        std::vector<std::string> lines = sentencesOf(s, t);
        // The least a cycle may hold is GGA, GSA, one GSV and RMC. This has to be an ASSERT,
        // because front(), back() and lines[1] are read next.
        ASSERT_GE(lines.size(), 4u) << t;
        EXPECT_EQ(lines.front().compare(0, 7, "$GPGGA,"), 0) << lines.front();
        EXPECT_EQ(lines[1].compare(0, 7, "$GPGSA,"), 0) << lines[1];
        EXPECT_EQ(lines.back().compare(0, 7, "$GPRMC,"), 0) << lines.back();
        // The bound i + 1 leaves out the closing RMC: in a cycle of six sentences, indices 2, 3
        // and 4 must be GSV.
        for (std::size_t i = 2; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].compare(0, 7, "$GPGSV,"), 0) << lines[i];
        for (const std::string& line : lines) {
            ASSERT_GE(line.size(), 2u);
            EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << line;
            EXPECT_TRUE(gpssim::checksumValid(line.data(), line.size())) << line;
            EXPECT_LE(line.size(), 82u) << "longer than NMEA-0183 allows: " << line;
        }
    }
}

TEST(ScenarioCycle, ChecksumCheckRejectsAlteredSentences) {
    const std::string good = "$GPRMC,080011.000,A,2501.9801,N,12130.8522,E,21.42,89.88,211226,,,A*6C\r\n";
    EXPECT_TRUE(gpssim::checksumValid(good.data(), good.size()));
    // The first sentence differs from the good one in its last checksum digit, the second in the
    // last digit of the course with the old checksum kept. The others are cut off after the '*',
    // lack the '$', or are empty.
    for (const char* bad : {"$GPRMC,080011.000,A,2501.9801,N,12130.8522,E,21.42,89.88,211226,,,A*6D",
                            "$GPRMC,080011.000,A,2501.9801,N,12130.8522,E,21.42,89.89,211226,,,A*6C",
                            "$GPRMC,080011.000,A*", "GPRMC*00", ""})
        EXPECT_FALSE(gpssim::checksumValid(bad, std::string(bad).size())) << bad;
}

TEST(ScenarioCycle, SatellitesInViewFillOneToFourGsvMessagesMostlyThree) {
    Scenario s(3, kStart);
    // fewest and most start beyond the values expected, so the first cycle replaces both.
    int cycles = 0, overTwelve = 0, atMostThreeMessages = 0, fewest = 99, most = 0;
    for (std::int64_t t = kStart; t < kStart + 4 * 3600; t += 3, ++cycles) {
        std::vector<std::string> lines = sentencesOf(s, t);
        // Everything but GGA, GSA and RMC is a GSV message.
        std::size_t messages = lines.size() - 3;
        // With -1 as the start, a cycle without a GSV message fails the comparison with listed
        // below instead of passing as 0 equal to 0.
        int listed = 0, inView = -1;
        for (std::size_t m = 0; m < messages; ++m) {
            std::vector<std::string> f = fields(lines[2 + m]);
            ASSERT_GE(f.size(), 4u);
            EXPECT_EQ(std::atoi(f[1].c_str()), static_cast<int>(messages)) << lines[2 + m];
            EXPECT_EQ(std::atoi(f[2].c_str()), static_cast<int>(m + 1)) << lines[2 + m];
            inView = std::atoi(f[3].c_str());
            // Four leading fields (address, message count, message number, satellites in view) are
            // followed by four for each satellite, so a full message has 4 + 16 = 20 fields and a
            // shorter last one still divides evenly.
            ASSERT_EQ((f.size() - 4) % 4, 0u) << lines[2 + m];
            for (std::size_t i = 4; i + 3 < f.size(); i += 4, ++listed) {
                int prn = std::atoi(f[i].c_str()), el = std::atoi(f[i + 1].c_str()), az = std::atoi(f[i + 2].c_str());
                EXPECT_TRUE(prn >= 1 && prn <= 32 && el >= 0 && el <= 90 && az >= 0 && az < 360) << lines[2 + m];
                // An empty signal field marks a satellite that is in view but not tracked, which
                // is allowed at any elevation; only those with a signal must stand at 3 degrees or
                // more.
                if (!f[i + 3].empty()) {
                    EXPECT_GE(el, 3) << "tracked below the horizon: " << lines[2 + m];
                }
            }
        }
        EXPECT_EQ(listed, inView);
        // Rounds up to whole messages of four: 12 in view give 15 / 4 = 3 messages, 13 give 16 / 4
        // = 4.
        EXPECT_EQ(messages, static_cast<std::size_t>((inView + 3) / 4));
        overTwelve += inView > 12;
        atMostThreeMessages += messages <= 3;
        fewest = std::min(fewest, inView);
        most = std::max(most, inView);
    }
    EXPECT_GE(fewest, 7);
    EXPECT_LE(most, gpssim::kSkySlots);
    EXPECT_GT(overTwelve, 0) << "more than twelve in view should happen now and then";
    // Four hours in steps of three seconds make 4800 cycles, so more than 4320 of them must fit in
    // three messages.
    EXPECT_GT(atMostThreeMessages, cycles * 9 / 10);
}

// Compares each second with the one before. Satellites are paired by PRN, not by their place in
// the array, so a satellite that changes its index is neither a rise nor a set. One without a
// partner must be at 2 degrees or lower, so that it comes and goes at the horizon.
TEST(ScenarioSky, SatellitesMoveSmoothlyRiseAndSet) {
    Scenario s(11, kStart);
    gpssim::ReceiverState before = s.stateAt(kStart);
    int rises = 0, sets = 0, snrChanges = 0;
    for (std::int64_t t = kStart + 1; t < kStart + 3600; ++t) {
        gpssim::ReceiverState now = s.stateAt(t);
        for (int i = 0; i < now.inView; ++i) {
            bool wasThere = false;
            for (int j = 0; j < before.inView; ++j) {
                if (before.satellites[j].prn != now.satellites[i].prn) continue;
                wasThere = true;
                EXPECT_LE(std::abs(before.satellites[j].elevation - now.satellites[i].elevation), 1);
                int daz = std::abs(before.satellites[j].azimuth - now.satellites[i].azimuth);
                // Azimuth wraps at north: from 359 to 1 the plain difference is 358, and the
                // shorter way round is 2.
                EXPECT_LE(std::min(daz, 360 - daz), 2);
                snrChanges += before.satellites[j].snr != now.satellites[i].snr;
            }
            if (!wasThere) {
                ++rises;
                EXPECT_LE(now.satellites[i].elevation, 2) << "PRN " << now.satellites[i].prn << " appeared high up";
            }
        }
        for (int j = 0; j < before.inView; ++j) {
            bool stillThere = false;
            for (int i = 0; i < now.inView; ++i) stillThere |= before.satellites[j].prn == now.satellites[i].prn;
            if (!stillThere) {
                ++sets;
                EXPECT_LE(before.satellites[j].elevation, 2) << "PRN " << before.satellites[j].prn << " vanished high up";
            }
        }
        before = now;
    }
    EXPECT_GE(rises, 3);
    EXPECT_GE(sets, 3);
    // Counted per satellite and second over 3599 steps, so signals that stood nearly still would
    // not reach this.
    EXPECT_GT(snrChanges, 1000);
}

TEST(ScenarioFix, UsedSatellitesAreTrackedAndDopsComeFromTheirGeometry) {
    Scenario s(5, kStart);
    for (std::int64_t t = kStart + gpssim::kAcquisitionSeconds; t < kStart + 1800; t += 7) {
        gpssim::ReceiverState st = s.stateAt(t);
        // Seconds without a fix have no used satellites or DOPs to judge, so they are passed over.
        if (!st.fix) continue;
        // A position in three dimensions and the receiver's clock error are four unknowns, which
        // takes four satellites.
        EXPECT_GE(st.usedCount, 4);
        EXPECT_LE(st.usedCount, gpssim::kMaxUsed);
        for (int u = 0; u < st.usedCount; ++u) {
            bool tracked = false;
            for (int i = 0; i < st.inView; ++i)
                tracked |= st.satellites[i].prn == st.usedPrn[u] && st.satellites[i].snr > 0 && st.satellites[i].used;
            EXPECT_TRUE(tracked) << "PRN " << st.usedPrn[u] << " used without a signal";
        }
        EXPECT_GT(st.pdop, 0.9);
        EXPECT_LT(st.pdop, 10.0);
        // PDOP combines the horizontal and vertical parts as a root of squares, so the three must
        // agree before they are rounded for the sentence.
        EXPECT_NEAR(st.pdop * st.pdop, st.hdop * st.hdop + st.vdop * st.vdop, 1e-9);
        std::vector<std::string> gsa = fields(sentencesOf(s, t)[1]);
        // Address, mode, fix type, twelve PRN places and three DOPs make 18 fields, however many
        // satellites are used; PDOP is therefore at index 15.
        ASSERT_EQ(gsa.size(), 18u);
        EXPECT_EQ(gsa[2], "3");
        // The sentence carries one decimal, so a PDOP of 2.34 must arrive as 2.3. Exact comparison
        // works because both sides give the double nearest to that decimal.
        EXPECT_EQ(std::atof(gsa[15].c_str()), std::round(st.pdop * 10) / 10);
    }
}

TEST(ScenarioRoute, DrivesThroughTaipeiInsideTheGridAtCitySpeeds) {
    Scenario s(9, kStart);
    // Around Taipei Main Station in the grid: easting about 302 km, northing about 2770 km.
    int moving = 0, stopped = 0, turns = 0;
    double lastCourse = -1, lastKnots = -1, lastEast = 0, lastNorth = 0;
    bool haveLast = false;
    for (std::int64_t t = kStart + gpssim::kAcquisitionSeconds; t < kStart + 3 * 3600; ++t) {
        std::vector<std::string> lines = sentencesOf(s, t);
        std::vector<std::string> rmc = fields(lines.back());
        ASSERT_EQ(rmc.size(), 13u) << lines.back();
        if (rmc[2] != "A") {
            // Without this, the first fix after an outage would be compared with one from several
            // seconds earlier, and its step would not match one second's speed.
            haveLast = false;
            continue;
        }
        EXPECT_EQ(rmc[4], "N");
        EXPECT_EQ(rmc[6], "E");
        double lat = degreesOf(rmc[3], 2), lon = degreesOf(rmc[5], 3);
        Tm2Projector grid;
        // The projector takes degrees, minutes and seconds apart: 25.033 becomes 25 degrees, 1
        // minute and 58.8 seconds.
        grid.latDeg = std::floor(lat);
        grid.latMin = std::floor((lat - grid.latDeg) * 60);
        grid.latSec = ((lat - grid.latDeg) * 60 - grid.latMin) * 60;
        grid.lonDeg = std::floor(lon);
        grid.lonMin = std::floor((lon - grid.lonDeg) * 60);
        grid.lonSec = ((lon - grid.lonDeg) * 60 - grid.lonMin) * 60;
        grid.toGrid();
        ASSERT_GT(grid.easting, 297000.0) << lines.back();
        ASSERT_LT(grid.easting, 307000.0) << lines.back();
        ASSERT_GT(grid.northing, 2765000.0) << lines.back();
        ASSERT_LT(grid.northing, 2775000.0) << lines.back();

        double knots = std::atof(rmc[7].c_str()), course = std::atof(rmc[8].c_str());
        EXPECT_LE(knots * 1.852, 60.0);
        if (knots == 0)
            ++stopped;
        else
            ++moving;
        if (haveLast) {
            // The distance covered in a second matches the speed, except where the car turned,
            // stopped or drove off.
            double step = std::hypot(grid.easting - lastEast, grid.northing - lastNorth);
            // Only a second with the same course and speed at both ends is a straight, even run
            // whose length the speed predicts. At 21.42 knots that is about 11.0 m, with 1 m
            // allowed.
            if (course == lastCourse && knots == lastKnots) {
                EXPECT_NEAR(step, knots * kMetresPerSecondPerKnot, 1.0) << lines.back();
            }
            if (lastCourse >= 0 && course != lastCourse) ++turns;
        }
        lastCourse = course;
        lastKnots = knots;
        lastEast = grid.easting;
        lastNorth = grid.northing;
        haveLast = true;
    }
    EXPECT_GT(moving, stopped);
    EXPECT_GT(stopped, 30);
    EXPECT_GT(turns, 20);
}

// The globe drive as a decoder sees it: signed degrees from each fix's RMC and GGA.
struct Position {
    double latitude, longitude;  // negative south and west
    double knots;
};

// Needs the fields of an RMC with status A, as the coordinates are empty without a fix. South and
// west become negative, so the table of places can be compared directly.
Position positionOf(const std::vector<std::string>& rmc) {
    double lat = degreesOf(rmc[3], 2), lon = degreesOf(rmc[5], 3);
    return {rmc[4] == "S" ? -lat : lat, rmc[6] == "W" ? -lon : lon, std::atof(rmc[7].c_str())};
}

// Because the signs are dropped, 33.9S 151.2E projects like 33.9N 151.2E, which is why that leg
// counts as inside the grid.
Tm2Projector gridOf(double latitude, double longitude) {
    // The grid takes magnitudes, as the programs hand it the degree fields of a fix.
    const double lat = std::fabs(latitude), lon = std::fabs(longitude);
    Tm2Projector grid;
    grid.latDeg = std::floor(lat);
    grid.latMin = std::floor((lat - grid.latDeg) * 60);
    grid.latSec = ((lat - grid.latDeg) * 60 - grid.latMin) * 60;
    grid.lonDeg = std::floor(lon);
    grid.lonMin = std::floor((lon - grid.lonDeg) * 60);
    grid.lonSec = ((lon - grid.lonDeg) * 60 - grid.lonMin) * 60;
    grid.toGrid();
    return grid;
}

// Where the drive must take a program, one leg each, in order: every quadrant, the prime
// meridian's west side, Kinmen west of the grid, and Taipei faster than the engine's 108 knots.
struct Place {
    const char* name;
    double latitude, longitude;
    const char* hemispheres;  // the RMC's and GGA's letters
    bool insideGrid;          // both grid coordinates positive
    // Both bounds are inclusive, so 130 and 130 demand exactly that speed.
    double atLeastKnots, atMostKnots;
};
// The order of the rows matters: a row's index is also the number of its leg within a round.
const Place kPlaces[] = {
    {"52N 8E", 52.0, 8.0, "NE", false, 1, 108},
    {"51.5N 0.1W", 51.5, -0.1, "NW", false, 1, 108},
    {"33.9S 151.2E", -33.9, 151.2, "SE", true, 1, 108},
    {"34.6S 58.4W", -34.6, -58.4, "SW", false, 1, 108},
    {"40.7N 74.0W", 40.7, -74.0, "NW", false, 1, 108},
    {"Kinmen, 24.4N 118.3E", 24.4, 118.3, "NE", false, 1, 108},
    {"Taipei at 130 knots", 25.05, 121.51, "NE", true, 130, 130},
};
constexpr int kLegSeconds = 30;

// Finds the place within 0.05 degrees both ways, or gives -1. A 30-second leg at 130 knots runs
// about 2 km, some 0.018 degrees of latitude, and so fits the box.
int placeOf(const Position& p) {
    for (int i = 0; i < static_cast<int>(std::size(kPlaces)); ++i)
        if (std::fabs(p.latitude - kPlaces[i].latitude) < 0.05 && std::fabs(p.longitude - kPlaces[i].longitude) < 0.05)
            return i;
    return -1;
}

TEST(ScenarioGlobe, VisitsEveryQuadrantAndTaipeiBeyond108KnotsLegByLeg) {
    const Scenario s(4, kStart, gpssim::Route::Globe);
    const int places = static_cast<int>(std::size(kPlaces));
    std::vector<int> fixes(places, 0);
    int lastPlace = -1, legs = 0;
    Position last{};
    // Two rounds, so the loop back to the first leg is seen too.
    for (std::int64_t t = kStart; t < kStart + 2 * places * kLegSeconds; ++t) {
        const std::vector<std::string> lines = sentencesOf(s, t);
        for (const std::string& line : lines) {
            EXPECT_TRUE(gpssim::checksumValid(line.data(), line.size())) << line;
            EXPECT_LE(line.size(), 82u) << line;
        }
        const std::vector<std::string> gga = fields(lines.front()), rmc = fields(lines.back());
        ASSERT_EQ(rmc.size(), 13u) << lines.back();
        ASSERT_EQ(gga.size(), 15u) << lines.front();
        if (rmc[2] != "A") {
            // The next fix then starts afresh: its distance from the last one is not measured, and
            // it counts as a new leg.
            lastPlace = -1;
            continue;
        }
        const Position p = positionOf(rmc);
        const int i = placeOf(p);
        ASSERT_GE(i, 0) << "nowhere the drive goes: " << lines.back();
        const Place& place = kPlaces[i];
        // Each leg in its own 30 seconds, in order, from the start.
        EXPECT_EQ(i, (t - kStart) / kLegSeconds % places) << place.name << " at second " << t - kStart;
        const std::string letters = rmc[4] + rmc[6];
        EXPECT_EQ(letters, place.hemispheres) << lines.back();
        // GGA has no status field before the latitude, so its coordinates sit one index lower than
        // in RMC.
        EXPECT_EQ(gga[2], rmc[3]) << lines.front();
        EXPECT_EQ(gga[3] + gga[5], place.hemispheres) << lines.front();
        EXPECT_EQ(gga[4], rmc[5]) << lines.front();
        EXPECT_GE(p.knots, place.atLeastKnots) << lines.back();
        EXPECT_LE(p.knots, place.atMostKnots) << lines.back();
        const Tm2Projector grid = gridOf(p.latitude, p.longitude);
        EXPECT_EQ(grid.easting > 0 && grid.northing > 0, place.insideGrid)
            << place.name << ": grid " << grid.easting << ", " << grid.northing;
        // Between legs the receiver jumps to another part of the globe, so distance is compared
        // with speed only within one.
        if (i == lastPlace) {
            // A second's run matches the speed sent.
            const double north = (p.latitude - last.latitude) * 111195.0;
            // A degree of longitude shrinks with the cosine of the latitude: at 52N it is about 68
            // km instead of 111 km.
            const double east = (p.longitude - last.longitude) * 111195.0 * std::cos(p.latitude * kDegree);
            EXPECT_NEAR(std::hypot(north, east), p.knots * kMetresPerSecondPerKnot, 0.5) << lines.back();
        } else {
            ++legs;
        }
        ++fixes[i];
        lastPlace = i;
        last = p;
    }
    for (int i = 0; i < places; ++i) EXPECT_GE(fixes[i], kLegSeconds) << kPlaces[i].name << " seen too briefly";
    // Two rounds of seven places have 14 legs, of which at least 13 must be seen.
    EXPECT_GE(legs, 2 * places - 1) << "legs seen";
}

TEST(ScenarioGlobe, TheSeedMovesTheSkyButNotThePlaces) {
    const Scenario a(4, kStart, gpssim::Route::Globe), b(4, kStart, gpssim::Route::Globe),
        other(5, kStart, gpssim::Route::Globe);
    int skiesDiffer = 0;
    for (std::int64_t t = kStart + gpssim::kAcquisitionSeconds; t < kStart + 300; t += 7) {
        EXPECT_EQ(sentencesOf(a, t), sentencesOf(b, t));
        const gpssim::ReceiverState x = a.stateAt(t), y = other.stateAt(t);
        // Exact equality is meant: the seed must have no influence at all on the position.
        EXPECT_EQ(x.latitude, y.latitude);
        EXPECT_EQ(x.longitude, y.longitude);
        skiesDiffer += x.inView != y.inView || x.satellites[0].azimuth != y.satellites[0].azimuth;
    }
    EXPECT_GT(skiesDiffer, 20);
    // New York's geoid lies below the ellipsoid: a receiver there sends a negative separation.
    const std::vector<std::string> gga = fields(sentencesOf(a, kStart + 4 * kLegSeconds + 10).front());
    // The second chosen is 130, ten seconds into leg 4, the one at 40.7N 74.0W. Field 11 of GGA is
    // the geoid separation and field 12 its unit.
    EXPECT_EQ(gga[11].compare(0, 1, "-"), 0) << gga[11];
    EXPECT_EQ(gga[12], "M");
}

TEST(ScenarioFix, NoFixAtTheStartAndForFiveSecondsAfterARestart) {
    Scenario s(2, kStart);
    // The three sentences must agree that there is no fix: GGA quality 0, GSA fix type 1 and RMC
    // status V, with the coordinates left empty rather than sent as zeros or old values.
    auto expectNoFix = [&](std::int64_t t) {
        std::vector<std::string> lines = sentencesOf(s, t);
        std::vector<std::string> gga = fields(lines.front()), gsa = fields(lines[1]), rmc = fields(lines.back());
        EXPECT_EQ(gga[6], "0") << lines.front();
        EXPECT_TRUE(gga[2].empty() && gga[4].empty()) << lines.front();
        EXPECT_EQ(gsa[2], "1") << lines[1];
        EXPECT_EQ(rmc[2], "V") << lines.back();
        EXPECT_TRUE(rmc[3].empty() && rmc[5].empty()) << lines.back();
        EXPECT_FALSE(rmc[1].empty()) << "the receiver's clock keeps running without a fix";
    };
    auto status = [&](std::int64_t t) { return fields(sentencesOf(s, t).back())[2]; };
    for (std::int64_t t = kStart; t < kStart + gpssim::kAcquisitionSeconds; ++t) expectNoFix(t);

    std::int64_t restartAt = kStart + 100;
    // Shows first that these seconds have a fix when nothing is restarted, so that the outage
    // found afterwards can only come from the restart.
    for (std::int64_t t = restartAt - 3; t < restartAt + gpssim::kRestartOutageSeconds + 3; ++t)
        ASSERT_EQ(status(t), "A") << "choose a stretch without an outage of its own, t=" << t - kStart;
    s.restart(restartAt);
    // A restart must not reach back: the second before it still has its fix. The outage includes
    // restartAt and ends just before restartAt + kRestartOutageSeconds.
    EXPECT_EQ(status(restartAt - 1), "A");
    for (int i = 0; i < gpssim::kRestartOutageSeconds; ++i) expectNoFix(restartAt + i);
    EXPECT_EQ(status(restartAt + gpssim::kRestartOutageSeconds), "A");
}

TEST(ScenarioCycle, SameSeedAndStartGiveTheSameBytes) {
    Scenario a(42, kStart), b(42, kStart), other(43, kStart);
    int differ = 0;
    for (std::int64_t t = kStart; t < kStart + 600; t += 13) {
        EXPECT_EQ(sentencesOf(a, t), sentencesOf(b, t));
        differ += sentencesOf(a, t) != sentencesOf(other, t);
    }
    // The loop looks at 47 instants, so a few may coincide between the two seeds.
    EXPECT_GT(differ, 40);
    std::vector<std::string> rmc = fields(sentencesOf(a, kStart + 61).back());
    EXPECT_EQ(rmc[1], "080101.000");
    EXPECT_EQ(rmc[9], "211226");
}

TEST(ScenarioCycle, RefusesABufferTooSmall) {
    Scenario s(1, kStart);
    char small[100];
    // A whole cycle does not fit in 100 bytes, and the answer must be 0, not the length of a part
    // that did fit.
    EXPECT_EQ(s.composeCycle(kStart + 30, small, sizeof small), 0u);
}

TEST(ScenarioTime, IsoTimesAndCalendarDates) {
    std::int64_t t = 0;
    ASSERT_TRUE(gpssim::parseIsoUtc("2026-12-21T08:00:00Z", &t));
    EXPECT_EQ(t, kStart);
    // A leap day in a century year, which exists because 2000 is divisible by 400, taken at its
    // last second: 23 * 3600 + 59 * 60 + 59 = 86399.
    ASSERT_TRUE(gpssim::parseIsoUtc("2000-02-29T23:59:59Z", &t));
    gpssim::CivilTime c = gpssim::civilFromUnix(t);
    EXPECT_EQ(c.year, 2000);
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.day, 29);
    EXPECT_EQ(c.hour * 3600 + c.minute * 60 + c.second, 86399);
    // In turn: a space for the T, no closing Z, month 13, and a character after the Z, so the
    // whole string has to match.
    for (const char* bad : {"2026-12-21 08:00:00Z", "2026-12-21T08:00:00", "2026-13-01T00:00:00Z", "2026-12-21T08:00:00Zx"})
        EXPECT_FALSE(gpssim::parseIsoUtc(bad, &t)) << bad;
}

}  // namespace
