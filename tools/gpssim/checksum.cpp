/*
 * Strips the line ending, checks the frame by position from its end and compares the two hex
 * digits, in either case, with the decoder's sum.
 */
#include "tools/gpssim/checksum.h"

#include "nmea/nmea_checksum.h"

namespace gpssim {

bool checksumValid(const char* line, std::size_t length) {
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) --length;
    // "$*hh" is the shortest frame, so length - 3 cannot wrap below zero.
    if (length < 4 || line[0] != '$' || line[length - 3] != '*') return false;
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    int high = hex(line[length - 2]), low = hex(line[length - 1]);
    if (high < 0 || low < 0) return false;
    return nmeaChecksum(line, length - 3) == static_cast<unsigned>(high * 16 + low);
}

}  // namespace gpssim
