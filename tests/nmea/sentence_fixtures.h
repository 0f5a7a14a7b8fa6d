// Sentences for the decoder tests, framed as a receiver sends them.
#pragma once

#include <cstdio>
#include <string>

#include "nmea/nmea_checksum.h"

// "$" + body + "*" + the two checksum digits (upper case) + CR: a line as the serial reader
// delivers it (it cuts at the CR; the LF after it is a line of its own).
inline std::string framed(const std::string& body, const char* lineEnd = "\r") {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", nmeaChecksum(body.data(), body.size()));
    return "$" + body + "*" + digits + lineEnd;
}
