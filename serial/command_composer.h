// Composition of one receiver command in a fixed buffer, with the NMEA checksum digits.
#pragma once

#include <cstdint>

class CommandComposer {
public:
    static constexpr int kBufferSize = 1024;
    static constexpr std::uint32_t kMaxLength = 1023;

    // Empties the buffer; all of it is zeroed, so the bytes after the command are NULs.
    void clear();
    // Stores the byte when there is room; beyond 1023 bytes it is dropped. Always 1.
    int appendByte(char byte);
    // Appends the text; with `withChecksum` set and a text that starts with "$", also the two
    // checksum digits of that text. Always 0.
    int appendString(const char* text, int withChecksum);

    char buffer[kBufferSize] = {};
    std::uint32_t length = 0;
};

// XOR of the text's characters after the "$" up to, not including, the first "*".
std::uint8_t commandChecksum(const char* text);
// The upper-case hexadecimal digit of a value from 0 to 15.
char upperHexDigit(unsigned value);
