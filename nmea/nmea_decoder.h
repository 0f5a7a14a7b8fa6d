// Turns one received line into updates of a GpsFix and tells the caller whether the line was
// decoded (and so may be logged and announced).
#pragma once

#include <cstdint>
#include <string_view>

#include "base/variant.h"
#include "nmea/gps_fix.h"
#include "nmea/nmea_sentence.h"
#include "nmea/sentence_parsers.h"

class NmeaDecoder : public RmcParser, public GsvParser, public GgaParser, public GsaParser {
public:
    ~NmeaDecoder() override = default;

    // 0 when the line was not decoded (unknown name, on Pocket PC a wrong checksum or an RMC
    // outside a complete GSV cycle); otherwise the parser's result, and for GSV the cycle state.
    int decode(const char* line, int lineLength, GpsFix* fix);

#if ORBISK_POCKETPC
    // The first decoded line after construction is always announced; the NMEA port clears it.
    std::uint8_t firstReportPending = 1;
#else
    // GSV, GGA and GSA sentences since the last RMC; 0 right after a decoded RMC.
    std::uint8_t sentencesSinceRmc = 0;
#endif
    NmeaSentence sentence;

private:
    // One row per sentence the decoder knows: its name and what decoding it takes.
    struct Route {
        std::string_view name;
        int (NmeaDecoder::*take)(GpsFix* fix);
    };
    int takeRmc(GpsFix* fix);
    int takeGsv(GpsFix* fix);
    int takeGga(GpsFix* fix);
    int takeGsa(GpsFix* fix);

    // Tried in this order. Known at compile time, the table unrolls into the same direct
    // compares and calls an if-chain would make.
    static constexpr Route kRoutes[] = {
        {"GPRMC", &NmeaDecoder::takeRmc},
        {"GPGSV", &NmeaDecoder::takeGsv},
        {"GPGGA", &NmeaDecoder::takeGga},
        {"GPGSA", &NmeaDecoder::takeGsa},
    };

    // The two programs' own bookkeeping: whether an RMC is decoded (its count of sentences
    // since the last one cleared on the desktop), and the count of the others.
    bool rmcWanted();
    void countNonRmc();
};
