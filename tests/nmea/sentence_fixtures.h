// Sentences for the decoder tests, framed as a receiver sends them.
#pragma once

#include <cstdio>
#include <string>

// "$" + body + "*" + the two checksum digits (upper case) + CR: a line as the serial reader
// delivers it (it cuts at the CR; the LF after it is a line of its own).
inline std::string framed(const std::string& body, const char* lineEnd = "\r") {
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum);
    return "$" + body + "*" + digits + lineEnd;
}
