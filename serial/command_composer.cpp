/*
 * Builds a command in a fixed buffer, every append going through appendByte, whose bound leaves
 * the last of the 1024 bytes NUL.
 */
#include "serial/command_composer.h"

#include <cstring>

std::uint8_t commandChecksum(const char* text) {
    std::uint8_t sum = 0;
    if (!text || text[0] == 0) return sum;
    for (int i = 1; text[i] != 0 && text[i] != '*'; ++i) sum ^= static_cast<std::uint8_t>(text[i]);
    return sum;
}

char upperHexDigit(unsigned value) {
    value &= 0xF;
    return static_cast<char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

void CommandComposer::clear() {
    std::memset(buffer, 0, sizeof buffer);
    length = 0;
}

int CommandComposer::appendByte(char byte) {
    if (length < kMaxLength) buffer[length++] = byte;
    return 1;
}

int CommandComposer::appendString(const char* text, int withChecksum) {
    if (!text) return 0;
    for (const char* p = text; *p != 0; ++p) appendByte(*p);
    // The text must bring its own "*", since only the digits are added: "$AB*" sums 0x41 ^ 0x42 =
    // 0x03 and becomes "$AB*03".
    if (withChecksum != 0 && text[0] == '$') {
        std::uint8_t sum = commandChecksum(text);
        appendByte(upperHexDigit(sum >> 4));
        appendByte(upperHexDigit(sum));
    }
    return 0;
}
