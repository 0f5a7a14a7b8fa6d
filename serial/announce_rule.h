// When the NMEA port tells its owner about the fix.
//
// Desktop: right after each decoded RMC. Pocket PC: the first decoded sentence after
// construction, and afterwards every decoded sentence while the latest satellite cycle is
// complete.
#pragma once

#include "nmea/nmea_decoder.h"

// Asked after a line was decoded. With a callback installed, a due announcement is taken:
// on Pocket PC that consumes the first-report flag. Without a callback nothing changes, so
// the first report stays pending until someone listens.
inline bool takeAnnouncement(NmeaDecoder& decoder, bool callbackInstalled) {
    if (!callbackInstalled) return false;
#if ORBISK_POCKETPC
    if (decoder.cycleComplete == 1 || decoder.firstReportPending == 1) {
        decoder.firstReportPending = 0;
        return true;
    }
    return false;
#else
    return decoder.sentencesSinceRmc == 0;
#endif
}
