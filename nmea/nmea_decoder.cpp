#include "nmea/nmea_decoder.h"

#include <string_view>

#if ORBISK_POCKETPC
// RMC is taken only while the satellite table is a complete cycle.
bool NmeaDecoder::takeRmc() { return cycleComplete == 1; }

void NmeaDecoder::countNonRmc() {}
#else
bool NmeaDecoder::takeRmc() {
    sentencesSinceRmc = 0;
    return true;
}

void NmeaDecoder::countNonRmc() {
    // Held at 255 rather than wrapping: a receiver that never sends RMC must not look, every
    // 256th sentence, as if one had just arrived.
    if (sentencesSinceRmc < 255) ++sentencesSinceRmc;
}
#endif

int NmeaDecoder::decode(const char* line, int lineLength, GpsFix* fix) {
    // Loading empties the sentence of the previous line before it splits this one. A line it
    // refuses (on Pocket PC, one whose checksum does not match) is not decoded.
    if (!sentence.load(line, lineLength)) return 0;

    // Compared whole and exactly: another talker (GNRMC) or a longer name does not match.
    const std::string_view name = sentence.fieldView(0);

    if (name == "GPRMC") {
        if (!takeRmc()) return 0;
        RmcParser::setSentence(&sentence);
        return RmcParser::parse(fix);
    }
    if (name == "GPGSV") {
        countNonRmc();
        GsvParser::setSentence(&sentence);
        GsvParser::parse(fix);
        return cycleComplete;
    }
    if (name == "GPGGA") {
        countNonRmc();
        GgaParser::setSentence(&sentence);
        return GgaParser::parse(fix);
    }
    if (name == "GPGSA") {
        countNonRmc();
        GsaParser::setSentence(&sentence);
        return GsaParser::parse(fix);
    }
    return 0;
}
