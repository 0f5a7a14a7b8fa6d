// libFuzzer target: arbitrary bytes, cut into lines as the serial reader cuts them, decoded
// into one GpsFix. Built once per variant, and once more per variant with the block splitter's
// plain classifier; any out-of-bounds access or undefined behaviour is reported by the
// sanitizers it runs under, and every line's split is checked against the splitting rule walked
// byte by byte, so that the two classifiers are held to the same fields.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/variant.h"
#include "nmea/nmea_decoder.h"

namespace {

// The fields the rule gives a line: a field at every ",", "*", CR or LF after the "$", at most
// 49 of them, the split ending at the first field that does not lie within the first 255 bytes
// (the table's entries are 8 bits); the checksum digits are the field after the first "*".
void checkSplit(const char* line, int lineLength, const NmeaSentence& s) {
    const int length = lineLength < NmeaSentence::kCapacity ? lineLength : NmeaSentence::kCapacity;
    if (s.length == 0 && length > 0) {
        // Only the Pocket PC program refuses a line (its checksum), and then keeps no field.
        if (!kPocketPc || s.fieldCount != 0 || s.checksumField != -1) __builtin_trap();
        return;
    }
    if (s.length != length) __builtin_trap();
    int count = 0, afterStar = -1, run = 0;
    for (int i = 1; i < length; ++i) {
        const char c = line[i];
        if (c != ',' && c != '*' && c != '\r' && c != '\n') {
            ++run;
            continue;
        }
        if (count < NmeaSentence::kMaxFields) {
            const int start = i - run;
            if (start > 255 || run > 255) break;
            if (s.fields[count].start != start || s.fields[count].length != run) __builtin_trap();
            ++count;
            if (c == '*' && afterStar < 0) afterStar = count;
        }
        run = 0;
    }
    if (s.fieldCount != count || s.checksumField != afterStar) __builtin_trap();
    for (int i = count; i <= NmeaSentence::kMaxFields; ++i)
        if (s.fields[i].start != 0 || s.fields[i].length != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NmeaDecoder decoder;  // kept across inputs, like the one decoder of a port
    GpsFix fix;
    std::memset(&fix, 0, sizeof fix);
    auto decode = [&fix](const char* line, int length) {
        decoder.decode(line, length, &fix);
        checkSplit(line, length, decoder.sentence);
    };

    // The reader delivers at most 513 bytes a line, but the decoder must cope with anything
    // up to its 1024-byte sentence and beyond: the first input line is passed whole.
    const char* text = reinterpret_cast<const char*>(data);
    decode(text, static_cast<int>(size > 4096 ? 4096 : size));

    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\r' || data[i] == '\n' || i - start == 512) {
            decode(text + start, static_cast<int>(i + 1 - start));
            start = i + 1;
        }
    }
    if (start < size) decode(text + start, static_cast<int>(size - start));

    // Readers rely on these whatever the input was.
    if (satelliteEntriesInUse(fix) > kSatelliteSlots) __builtin_trap();
    return 0;
}
