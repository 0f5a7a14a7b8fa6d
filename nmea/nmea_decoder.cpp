#include "nmea/nmea_decoder.h"

#include <string_view>

#if ORBISK_POCKETPC
// RMC is taken only while the satellite table is a complete cycle.
bool NmeaDecoder::rmcWanted() { return cycleComplete == 1; }

void NmeaDecoder::countNonRmc() {}
#else
bool NmeaDecoder::rmcWanted() {
    sentencesSinceRmc = 0;
    return true;
}

void NmeaDecoder::countNonRmc() {
    // Held at 255 rather than wrapping: a receiver that never sends RMC must not look, every
    // 256th sentence, as if one had just arrived.
    if (sentencesSinceRmc < 255) ++sentencesSinceRmc;
}
#endif

int NmeaDecoder::takeRmc(GpsFix* fix) {
    if (!rmcWanted()) return 0;
    RmcParser::setSentence(&sentence);
    return RmcParser::parse(fix);
}

// A GSV message reports the state of its cycle, not its own parse: the messages before a
// cycle's last one are not announced.
int NmeaDecoder::takeGsv(GpsFix* fix) {
    countNonRmc();
    GsvParser::setSentence(&sentence);
    GsvParser::parse(fix);
    return cycleComplete;
}

int NmeaDecoder::takeGga(GpsFix* fix) {
    countNonRmc();
    GgaParser::setSentence(&sentence);
    return GgaParser::parse(fix);
}

int NmeaDecoder::takeGsa(GpsFix* fix) {
    countNonRmc();
    GsaParser::setSentence(&sentence);
    return GsaParser::parse(fix);
}

int NmeaDecoder::decode(const char* line, int lineLength, GpsFix* fix) {
    // Loading empties the sentence of the previous line before it splits this one. A line it
    // refuses (on Pocket PC, one whose checksum does not match) is not decoded.
    if (!sentence.load(line, lineLength)) return 0;

    // Compared whole and exactly: another talker (GNRMC) or a longer name does not match.
    const std::string_view name = sentence.fieldView(0);
    for (const Route& route : kRoutes)
        if (name == route.name) return (this->*route.take)(fix);
    return 0;
}
