// Decodes the real receiver captures and compares the results with the values another
// decoder (GPSD) recorded for the same sentences in the .chk file beside each capture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/variant.h"
#include "nmea/nmea_decoder.h"
#include "tests/support/captures.h"

namespace {

// Value of "key":<number> in one JSON line of a .chk file.
bool jsonNumber(const std::string& line, const std::string& key, std::size_t from, double& out) {
    // Searching with both quotes and the colon keeps a short key from matching inside a longer
    // one. The value starts three characters past the key's own length: for lat the pattern is six
    // characters long, and strtod reads from the seventh up to the comma or brace.
    std::size_t at = line.find("\"" + key + "\":", from);
    // A missing key leaves out untouched, so a caller can preset the value that stands for "not
    // reported"; reportedSkies() depends on this.
    if (at == std::string::npos) return false;
    out = std::strtod(line.c_str() + at + key.size() + 3, nullptr);
    return true;
}

std::string jsonText(const std::string& line, const std::string& key) {
    std::size_t at = line.find("\"" + key + "\":\"");
    if (at == std::string::npos) return {};
    // Four extra characters this time, because the opening quote of the value is skipped as well.
    // A missing key gives an empty string, which the length test in reportedPositions() then
    // rejects.
    at += key.size() + 4;
    return line.substr(at, line.find('"', at) - at);
}

struct Position {
    double lat, lon;
};

// Positions GPSD reported, by time to the second ("2006-07-28T02:16:12").
std::multimap<std::string, Position> reportedPositions(const std::string& capture) {
    // A multimap, since several reports may fall within one second; all of them are kept as
    // candidates for a match.
    std::multimap<std::string, Position> byTime;
    for (const std::string& line : captures::readLines(capture + ".chk")) {
        if (line.find("\"class\":\"TPV\"") == std::string::npos) continue;
        // The first 19 characters hold date and time to the whole second, the same form isoTime()
        // builds, so fractions and the zone letter do not spoil the lookup.
        std::string time = jsonText(line, "time").substr(0, 19);
        Position p;
        // Both coordinates must be present before p is stored. A report without a position is left
        // out, so p is never read half filled.
        if (time.size() == 19 && jsonNumber(line, "lat", 0, p.lat) && jsonNumber(line, "lon", 0, p.lon))
            byTime.emplace(time, p);
    }
    return byTime;
}

struct ReportedSatellite {
    int prn, el, az, ss;
};

// Gives one inner vector per SKY line that has a satellite list, in file order. The cycle test
// pairs them with completed tables by index, so the order matters and an empty list still takes
// its place.
std::vector<std::vector<ReportedSatellite>> reportedSkies(const std::string& capture) {
    std::vector<std::vector<ReportedSatellite>> skies;
    for (const std::string& line : captures::readLines(capture + ".chk")) {
        std::size_t list = line.find("\"satellites\":[");
        if (line.find("\"class\":\"SKY\"") == std::string::npos || list == std::string::npos) continue;
        std::vector<ReportedSatellite> sky;
        for (std::size_t at = line.find("{\"PRN\"", list); at != std::string::npos;
             at = line.find("{\"PRN\"", at + 1)) {
            // Cutting the entry at its closing brace confines the lookups below to this satellite;
            // otherwise a key it lacks would be found in the next one.
            std::size_t end = line.find('}', at);
            std::string entry = line.substr(at, end - at);
            // GPSD leaves out what the receiver left empty (and the elevation with a missing
            // azimuth); those read as -1 here and are not compared.
            double prn = 0, el = -1, az = -1, ss = 0;
            jsonNumber(entry, "PRN", 0, prn);
            jsonNumber(entry, "el", 0, el);
            jsonNumber(entry, "az", 0, az);
            // A signal strength left out stays 0, not -1, and is compared like any other: the
            // decoder must then hold 0 as well.
            jsonNumber(entry, "ss", 0, ss);
            sky.push_back({int(prn), int(el), int(az), int(ss)});
        }
        skies.push_back(sky);
    }
    return skies;
}

std::string isoTime(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    return text;
}

class Capture : public ::testing::TestWithParam<const char*> {};

TEST_P(Capture, PositionsAndTimesAgreeWithTheRecordedDecode) {
    SKIP_WITHOUT_CAPTURES();
    const std::string name = GetParam();
    auto reported = reportedPositions(name);
    NmeaDecoder decoder;
    GpsFix fix{};
    int compared = 0;
    for (const std::string& line : captures::readLines(name)) {
        bool isRmc = line.compare(0, 6, "$GPRMC") == 0;
        int decoded = decoder.decode(line.data(), static_cast<int>(line.size()), &fix);
        // Every line has gone through the decoder by now, but only a decoded RMC with status A
        // carries a position worth comparing.
        if (!isRmc || !decoded || fix.status != 'A') continue;
        auto range = reported.equal_range(isoTime(fix.utc));
        // A second that has no recorded report is passed over, which is why the number of
        // comparisons is checked at the end.
        if (range.first == range.second) continue;
        // The fix stores unsigned degrees, minutes and seconds: 48, 7 and 2.28 give 48.1173. The
        // sign lives in the hemisphere letters, so the recorded values are made absolute here and
        // their signs checked separately below.
        double lat = fix.latDeg + fix.latMin / 60 + fix.latSec / 3600;
        double lon = fix.lonDeg + fix.lonMin / 60 + fix.lonSec / 3600;
        bool matched = false;
        for (auto it = range.first; it != range.second; ++it) {
            // One agreeing report of that second is enough. The tolerance of 2e-6 degrees is about
            // 0.2 m of latitude.
            matched |= std::fabs(std::fabs(it->second.lat) - lat) < 2e-6 &&
                       std::fabs(std::fabs(it->second.lon) - lon) < 2e-6;
        }
        EXPECT_TRUE(matched) << name << ": " << line;
        EXPECT_EQ(fix.latHemisphere, range.first->second.lat < 0 ? 'S' : 'N');
        EXPECT_EQ(fix.lonHemisphere, range.first->second.lon < 0 ? 'W' : 'E');
        ++compared;
    }
    if (name == std::string("tn200.log") || name == std::string("holux-gm-210.log")) {
        EXPECT_EQ(compared, 0) << "this receiver never had a fix";
    } else {
        EXPECT_GT(compared, 0) << "no valid RMC of " << name << " was compared";
    }
}

TEST_P(Capture, SatelliteTablesAgreeWithTheRecordedSky) {
    SKIP_WITHOUT_CAPTURES();
    const std::string name = GetParam();
    auto skies = reportedSkies(name);
    NmeaDecoder decoder;
    GpsFix fix{};
    int compared = 0;
    for (const std::string& line : captures::readLines(name)) {
        bool isGsv = line.compare(0, 6, "$GPGSV") == 0;
        // Decoding comes first in the condition so that the other sentences reach the decoder too.
        // For a GSV sentence, a result of 1 means its cycle is complete and the table can be read.
        if (decoder.decode(line.data(), static_cast<int>(line.size()), &fix) != 1 || !isGsv)
            continue;
        // Every satellite of our completed table that the recorded sky also lists must agree.
        for (const auto& sky : skies) {
            int agreeing = 0, listed = 0;
            for (int i = 0; i < satelliteEntriesInUse(fix); ++i) {
                const SatelliteInView& s = fix.satellites[i];
                for (const ReportedSatellite& r : sky) {
                    if (r.prn != s.prn) continue;
                    ++listed;
                    // A negative elevation or azimuth marks a value absent from the record and
                    // counts as agreeing.
                    agreeing += (r.el < 0 || r.el == s.elevation) && (r.az < 0 || r.az == s.azimuth) &&
                                r.ss == s.snr;
                }
            }
            // Tables are not paired with skies by time, so any sky may match. At least four shared
            // satellites are required, and each must agree, which keeps a small chance overlap
            // from counting.
            if (listed >= 4 && agreeing == listed) {
                ++compared;
                break;
            }
        }
    }
    if (!skies.empty()) {
        EXPECT_GT(compared, 0) << name;
    }
}

TEST_P(Capture, EveryCompletedSatelliteTableListsTheRecordedSky) {
    SKIP_WITHOUT_CAPTURES();
    const std::string name = GetParam();
    const auto skies = reportedSkies(name);
    NmeaDecoder decoder;
    GpsFix fix{};
    int decoded = 0;
    std::size_t completed = 0;
    for (const std::string& line : captures::readLines(name)) {
        bool isGsv = line.compare(0, 6, "$GPGSV") == 0;
        int result = decoder.decode(line.data(), static_cast<int>(line.size()), &fix);
        decoded += result != 0;
        if (!isGsv || result != 1) continue;
        // The satellites a reader finds in the table, in table order, are the ones the recorded
        // sky of the same cycle lists: none missing, none left over from an earlier cycle.
        std::vector<int> inTable, recorded;
        for (int i = 0; i < satelliteEntriesInUse(fix); ++i) {
            // Slots with number 0 are empty, such as those a short last message leaves, and are
            // not satellites.
            if (fix.satellites[i].prn != 0) inTable.push_back(fix.satellites[i].prn);
        }
        // The nth completed table belongs to the nth recorded sky. Cycles beyond the last sky are
        // still counted, so the final comparison of totals fails on a surplus as well as on a
        // shortage.
        if (completed < skies.size()) {
            for (const ReportedSatellite& r : skies[completed]) recorded.push_back(r.prn);
            EXPECT_EQ(inTable, recorded) << name << ", cycle " << completed << ": " << line;
        }
        ++completed;
    }
    EXPECT_GT(decoded, 0);
    if (!skies.empty()) {
        EXPECT_EQ(completed, skies.size()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(RealReceivers, Capture,
                         ::testing::Values("haicom-305N.log", "bu353s4.log", "tn200.log",
                                           "holux-gm-210.log", "gps-360.log", "nd-1005.log"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter name, so haicom-305N.log becomes haicom_305N_log.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
