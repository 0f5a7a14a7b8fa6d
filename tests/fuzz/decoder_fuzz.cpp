// libFuzzer target: arbitrary bytes, cut into lines as the serial reader cuts them, decoded
// into one GpsFix. Built once per variant; any out-of-bounds access or undefined behaviour
// is reported by the sanitizers it runs under.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "nmea/nmea_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NmeaDecoder decoder;  // kept across inputs, like the one decoder of a port
    GpsFix fix;
    std::memset(&fix, 0, sizeof fix);

    // The reader delivers at most 513 bytes a line, but the decoder must cope with anything
    // up to its 1024-byte sentence and beyond: the first input line is passed whole.
    const char* text = reinterpret_cast<const char*>(data);
    decoder.decode(text, static_cast<int>(size > 4096 ? 4096 : size), &fix);

    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\r' || data[i] == '\n' || i - start == 512) {
            decoder.decode(text + start, static_cast<int>(i + 1 - start), &fix);
            start = i + 1;
        }
    }
    if (start < size) decoder.decode(text + start, static_cast<int>(size - start), &fix);

    // Readers rely on these whatever the input was.
    if (satelliteEntriesInUse(fix) > kSatelliteSlots) __builtin_trap();
    return 0;
}
