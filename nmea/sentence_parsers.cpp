#include "nmea/sentence_parsers.h"

#include <cstring>
#include <string_view>

#include "nmea/number_readers.h"

namespace {

// Every field is read in place, as the text a copy of it would hold; a field the sentence lacks
// reads as empty text. The checksum digits after the "*" are not data: in a short sentence (the
// last GSV message of a cycle that holds fewer than four satellites) they would otherwise turn
// up as a satellite or a PRN.
std::string_view readField(const NmeaSentence& s, int index) {
    return s.isChecksumField(index) ? std::string_view() : s.fieldView(index);
}

// The first character of a field, NUL when it is empty.
char firstOf(std::string_view field) { return field.empty() ? '\0' : field[0]; }

std::uint16_t asWord(int v) { return static_cast<std::uint16_t>(v); }

}  // namespace

int RmcParser::parse(GpsFix* fix) {
    if (!rmcSentence || !fix) return 0;
    const NmeaSentence& s = *rmcSentence;

    // An empty time or date (usual while the receiver has no fix) gives fewer than three
    // numbers. Each number the scan does not find keeps the value the fix already holds, so
    // nothing undefined is ever stored; the year gets its century only when it was read.
    int time[3] = {fix->utc.wHour, fix->utc.wMinute, fix->utc.wSecond};
    scanTwoDigitTriple(readField(s, 1), time);
    fix->utc.wHour = asWord(time[0]);
    fix->utc.wMinute = asWord(time[1]);
    fix->utc.wSecond = asWord(time[2]);

    int date[3] = {fix->utc.wDay, fix->utc.wMonth, fix->utc.wYear};
    int dateNumbers = scanTwoDigitTriple(readField(s, 9), date);
    fix->utc.wDay = asWord(date[0]);
    fix->utc.wMonth = asWord(date[1]);
    fix->utc.wYear = asWord(date[2]);
    if (dateNumbers == 3 && fix->utc.wYear < 2000) fix->utc.wYear += 2000;

    fix->latHemisphere = firstOf(readField(s, 4));
    fix->lonHemisphere = firstOf(readField(s, 6));

    // An empty position (no fix yet) reads as 0 and leaves the split parts as they were.
    fix->longitudeRaw = readPosition(readField(s, 5), fix->lonDeg, fix->lonMin, fix->lonSec);
    fix->latitudeRaw = readPosition(readField(s, 3), fix->latDeg, fix->latMin, fix->latSec);

    fix->status = firstOf(readField(s, 2));
    fix->speedKnots = parseDecimal(readField(s, 7));
    // Cut toward zero; a course too large for 32 bits (only garbage is) is held at the limit
    // instead of converting out of range.
    double course = parseDecimal(readField(s, 8));
    fix->course = course < 2147483647.0 ? static_cast<std::int32_t>(course) : 2147483647;
    return 1;
}

int GsvParser::parse(GpsFix* fix) {
    if (!gsvSentence || !fix) return 0;
    const NmeaSentence& s = *gsvSentence;

    auto messages = static_cast<std::uint8_t>(parseInteger(readField(s, 1)));
    auto number = static_cast<std::uint8_t>(parseInteger(readField(s, 2)));
    fix->satellitesInView = static_cast<std::uint8_t>(parseInteger(readField(s, 3)));

    if (number == 1) {
        std::memset(fix->satellites, 0, sizeof fix->satellites);
        cycleComplete = 0;
    }
    if (number == messages) cycleComplete = 1;

    // Messages beyond the third would place entries outside the table: they store nothing.
    if (number < 1 || number > kSatelliteSlots / 4) return 1;
    for (int k = 0; k < 4; ++k) {
        SatelliteInView& sat = fix->satellites[4 * (number - 1) + k];
        sat.prn = parseInteger(readField(s, 4 + 4 * k));
        sat.elevation = parseInteger(readField(s, 5 + 4 * k));
        sat.azimuth = parseInteger(readField(s, 6 + 4 * k));
        sat.snr = parseInteger(readField(s, 7 + 4 * k));
    }
    return 1;
}

int GgaParser::parse(GpsFix* fix) {
    if (!ggaSentence || !fix) return 0;
    fix->hdop = parseDecimal(readField(*ggaSentence, 8));
    fix->altitude = parseDecimal(readField(*ggaSentence, 9));
    return 1;
}

int GsaParser::parse(GpsFix* fix) {
    if (!gsaSentence || !fix) return 0;
    const NmeaSentence& s = *gsaSentence;
    fix->fixMode = firstOf(readField(s, 2));
    for (int i = 0; i < kSatelliteSlots; ++i)
        fix->usedPrn[i] = static_cast<std::uint8_t>(parseInteger(readField(s, 3 + i)));
    fix->pdop = parseDecimal(readField(s, 15));
    return 1;
}
