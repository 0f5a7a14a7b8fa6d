// One parser per sentence type. Each reads its fields from the sentence it points at and
// writes them straight into the caller's fix.
//
// Above each, a receiver's sentence and its fields: number, meaning, the sample's value and
// where the parser writes it. Field 0 is the name; the checksum digits after the "*" are never
// read as data. A field the sentence lacks reads as empty: a number as 0, a character as NUL.
#pragma once

#include <cstdint>

#include "nmea/gps_fix.h"
#include "nmea/nmea_sentence.h"

// RMC, recommended minimum data: time, date, position, speed and course.
// $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//   1  UTC time, hhmmss.sss             123519     utc hour, minute, second
//   2  status, A valid, V warning       A          status
//   3  latitude, ddmm.mmmm              4807.038   latitudeRaw; latDeg, latMin, latSec
//   4  N or S                           N          latHemisphere
//   5  longitude, dddmm.mmmm            01131.000  longitudeRaw; lonDeg, lonMin, lonSec
//   6  E or W                           E          lonHemisphere
//   7  speed over ground, knots         022.4      speedKnots
//   8  course over ground, degrees      084.4      course, cut to whole degrees
//   9  UTC date, ddmmyy                 230394     utc day, month, year (yy means 20yy)
//  10  magnetic variation, degrees      003.1      not read
//  11  E or W                           W          not read
class RmcParser {
public:
    virtual ~RmcParser() = default;
    void setSentence(NmeaSentence* s) { rmcSentence = s; }
    int parse(GpsFix* fix);

protected:
    NmeaSentence* rmcSentence = nullptr;
};

// GSV, satellites in view: up to four a message, a cycle of messages for all of them.
// $GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74
//   1  messages in this cycle           3          ends the cycle when field 2 reaches it
//   2  this message's number, from 1    1          1 starts a cycle: clears the 12 entries
//   3  satellites in view               11         satellitesInView
//   4  PRN of its first satellite       03         satellites[4 x (message - 1)]: prn
//   5  elevation, degrees               03           elevation
//   6  azimuth, degrees                 111          azimuth
//   7  signal to noise, dB              00           snr (empty while not tracked)
//   8-11, 12-15, 16-19  the second to fourth satellite, as 4-7, into the next entries
class GsvParser {
public:
    virtual ~GsvParser() = default;
    void setSentence(NmeaSentence* s) { gsvSentence = s; }
    int parse(GpsFix* fix);

protected:
    NmeaSentence* gsvSentence = nullptr;

public:
    std::int32_t cycleComplete = 0;  // 1 while the latest GSV cycle has reached its last message
};

// GGA, fix data: of its fields only the DOP and the altitude are read (RMC gives the rest).
// $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//   1  UTC time, hhmmss.sss             123519     not read
//   2  latitude, ddmm.mmmm              4807.038   not read
//   3  N or S                           N          not read
//   4  longitude, dddmm.mmmm            01131.000  not read
//   5  E or W                           E          not read
//   6  fix quality, 0 none              1          not read
//   7  satellites used                  08         not read
//   8  horizontal dilution of precision 0.9        hdop
//   9  altitude above mean sea level    545.4      altitude
//  10  its unit, M metres               M          not read
//  11  geoid height above the ellipsoid 46.9       not read
//  12  its unit, M metres               M          not read
//  13  age of differential data, s                 not read
//  14  differential station id                     not read
class GgaParser {
public:
    virtual ~GgaParser() = default;
    void setSentence(NmeaSentence* s) { ggaSentence = s; }
    int parse(GpsFix* fix);

protected:
    NmeaSentence* ggaSentence = nullptr;
};

// GSA, DOP and the satellites used in the solution.
// $GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39
//   1  selection, A automatic, M manual A          not read
//   2  fix mode, 1 none, 2 2-D, 3 3-D   3          fixMode (the character)
//   3-14  PRNs of the satellites used   04,05,,09  usedPrn[0] to [11]; an empty field
//         in the solution, one a slot              (a slot unused) reads as 0
//  15  position dilution of precision   2.5        pdop
//  16  horizontal dilution of precision 1.3        not read (GGA's is shown)
//  17  vertical dilution of precision   2.1        not read
class GsaParser {
public:
    virtual ~GsaParser() = default;
    void setSentence(NmeaSentence* s) { gsaSentence = s; }
    int parse(GpsFix* fix);

protected:
    NmeaSentence* gsaSentence = nullptr;
};
