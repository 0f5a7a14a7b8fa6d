// One parser per sentence type. Each reads its fields from the sentence it points at and
// writes them straight into the caller's fix.
#pragma once

#include <cstdint>

#include "nmea/gps_fix.h"
#include "nmea/nmea_sentence.h"

// $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
class RmcParser {
public:
    virtual ~RmcParser() = default;
    void setSentence(NmeaSentence* s) { rmcSentence = s; }
    int parse(GpsFix* fix);

protected:
    NmeaSentence* rmcSentence = nullptr;
};

// $GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74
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

// $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
class GgaParser {
public:
    virtual ~GgaParser() = default;
    void setSentence(NmeaSentence* s) { ggaSentence = s; }
    int parse(GpsFix* fix);

protected:
    NmeaSentence* ggaSentence = nullptr;
};

// $GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39
class GsaParser {
public:
    virtual ~GsaParser() = default;
    void setSentence(NmeaSentence* s) { gsaSentence = s; }
    int parse(GpsFix* fix);

protected:
    NmeaSentence* gsaSentence = nullptr;
};
