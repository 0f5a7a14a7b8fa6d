#include "nmea/nmea_decoder.h"

#include <cstring>

void NmeaDecoder::countNonRmc() {
#if !ORBISK_POCKETPC
    // Held at 255 rather than wrapping: a receiver that never sends RMC must not look, every
    // 256th sentence, as if one had just arrived.
    if (sentencesSinceRmc < 255) ++sentencesSinceRmc;
#endif
}

int NmeaDecoder::decode(const char* line, int lineLength, GpsFix* fix) {
    sentence.reset();
    int loaded = sentence.load(line, lineLength);
    if constexpr (kPocketPc) {
        if (!loaded) return 0;
    }

    NmeaSentence::FieldCopy name = {};
    sentence.copyField(0, name);

    if (std::strcmp(name, "GPRMC") == 0) {
#if ORBISK_POCKETPC
        // RMC is taken only while the satellite table is a complete cycle.
        if (cycleComplete != 1) return 0;
#else
        sentencesSinceRmc = 0;
#endif
        RmcParser::setSentence(&sentence);
        return RmcParser::parse(fix);
    }
    if (std::strcmp(name, "GPGSV") == 0) {
        countNonRmc();
        GsvParser::setSentence(&sentence);
        GsvParser::parse(fix);
        return cycleComplete;
    }
    if (std::strcmp(name, "GPGGA") == 0) {
        countNonRmc();
        GgaParser::setSentence(&sentence);
        return GgaParser::parse(fix);
    }
    if (std::strcmp(name, "GPGSA") == 0) {
        countNonRmc();
        GsaParser::setSentence(&sentence);
        return GsaParser::parse(fix);
    }
    return 0;
}
