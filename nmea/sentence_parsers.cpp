#include "nmea/sentence_parsers.h"

#include <cstring>

#include "nmea/number_readers.h"

namespace {

// Every field is read into a zeroed working buffer, so a field the sentence lacks reads as
// empty text rather than as whatever the previous field left there. The checksum digits after
// the "*" are not data: in a short sentence (the last GSV message of a cycle that holds fewer
// than four satellites) they would otherwise turn up as a satellite or a PRN.
const char* readField(const NmeaSentence& s, int index, NmeaSentence::FieldCopy& buffer) {
    std::memset(buffer, 0, sizeof buffer);
    if (!s.isChecksumField(index)) s.copyField(index, buffer);
    return buffer;
}

std::uint16_t asWord(int v) { return static_cast<std::uint16_t>(v); }

}  // namespace

int RmcParser::parse(GpsFix* fix) {
    if (!rmcSentence || !fix) return 0;
    const NmeaSentence& s = *rmcSentence;
    NmeaSentence::FieldCopy field;

    // An empty time or date (usual while the receiver has no fix) gives fewer than three
    // numbers. Each number the scan does not find keeps the value the fix already holds, so
    // nothing undefined is ever stored; the year gets its century only when it was read.
    int time[3] = {fix->utc.wHour, fix->utc.wMinute, fix->utc.wSecond};
    scanTwoDigitTriple(readField(s, 1, field), time);
    fix->utc.wHour = asWord(time[0]);
    fix->utc.wMinute = asWord(time[1]);
    fix->utc.wSecond = asWord(time[2]);

    int date[3] = {fix->utc.wDay, fix->utc.wMonth, fix->utc.wYear};
    int dateNumbers = scanTwoDigitTriple(readField(s, 9, field), date);
    fix->utc.wDay = asWord(date[0]);
    fix->utc.wMonth = asWord(date[1]);
    fix->utc.wYear = asWord(date[2]);
    if (dateNumbers == 3 && fix->utc.wYear < 2000) fix->utc.wYear += 2000;

    fix->latHemisphere = readField(s, 4, field)[0];
    fix->lonHemisphere = readField(s, 6, field)[0];

    fix->longitudeRaw = parseDecimal(readField(s, 5, field));
    if (fix->longitudeRaw != 0) splitDegreesMinutes(field, fix->lonDeg, fix->lonMin, fix->lonSec);
    fix->latitudeRaw = parseDecimal(readField(s, 3, field));
    if (fix->latitudeRaw != 0) splitDegreesMinutes(field, fix->latDeg, fix->latMin, fix->latSec);

    fix->status = readField(s, 2, field)[0];
    fix->speedKnots = parseDecimal(readField(s, 7, field));
    // Cut toward zero; a course too large for 32 bits (only garbage is) is held at the limit
    // instead of converting out of range.
    double course = parseDecimal(readField(s, 8, field));
    fix->course = course < 2147483647.0 ? static_cast<std::int32_t>(course) : 2147483647;
    return 1;
}

int GsvParser::parse(GpsFix* fix) {
    if (!gsvSentence || !fix) return 0;
    const NmeaSentence& s = *gsvSentence;
    NmeaSentence::FieldCopy field;

    auto messages = static_cast<std::uint8_t>(parseInteger(readField(s, 1, field)));
    auto number = static_cast<std::uint8_t>(parseInteger(readField(s, 2, field)));
    fix->satellitesInView = static_cast<std::uint8_t>(parseInteger(readField(s, 3, field)));

    if (number == 1) {
        std::memset(fix->satellites, 0, sizeof fix->satellites);
        cycleComplete = 0;
    }
    if (number == messages) cycleComplete = 1;

    // Messages beyond the third would place entries outside the table: they store nothing.
    if (number < 1 || number > kSatelliteSlots / 4) return 1;
    for (int k = 0; k < 4; ++k) {
        SatelliteInView& sat = fix->satellites[4 * (number - 1) + k];
        sat.prn = parseInteger(readField(s, 4 + 4 * k, field));
        sat.elevation = parseInteger(readField(s, 5 + 4 * k, field));
        sat.azimuth = parseInteger(readField(s, 6 + 4 * k, field));
        sat.snr = parseInteger(readField(s, 7 + 4 * k, field));
    }
    return 1;
}

int GgaParser::parse(GpsFix* fix) {
    if (!ggaSentence || !fix) return 0;
    NmeaSentence::FieldCopy field;
    fix->hdop = parseDecimal(readField(*ggaSentence, 8, field));
    fix->altitude = parseDecimal(readField(*ggaSentence, 9, field));
    return 1;
}

int GsaParser::parse(GpsFix* fix) {
    if (!gsaSentence || !fix) return 0;
    const NmeaSentence& s = *gsaSentence;
    NmeaSentence::FieldCopy field;
    fix->fixMode = readField(s, 2, field)[0];
    for (int i = 0; i < kSatelliteSlots; ++i)
        fix->usedPrn[i] = static_cast<std::uint8_t>(parseInteger(readField(s, 3 + i, field)));
    fix->pdop = parseDecimal(readField(s, 15, field));
    return 1;
}
