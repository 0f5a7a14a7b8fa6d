/*
 * Builds a receiver command in the fixed buffer; each append continues at the current length, so
 * clear comes before a new command.
 */
#include "serial/command_composer.h"

#include <cstring>

#include "nmea/nmea_checksum.h"

std::uint8_t commandChecksum(const char* text) {
    if (!text || text[0] == 0) return 0;
    // A command is one sentence, composed without its line ends: it ends at its "*" alone.
    const char* body = text + 1;
    return xorOfBytes(body, static_cast<int>(std::strcspn(body, "*")));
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
    // Stopping at 1023 leaves the buffer's last byte as the terminating NUL.
    if (length < kMaxLength) buffer[length++] = byte;
    return 1;
}

int CommandComposer::appendString(const char* text, int withChecksum) {
    if (!text) return 0;
    for (const char* p = text; *p != 0; ++p) appendByte(*p);
    if (withChecksum != 0 && text[0] == '$') {
        // The text must bring its own "*", since only the digits are added: "$AB*" gives 0x41 ^
        // 0x42 = 0x03 and gains "03".
        std::uint8_t sum = commandChecksum(text);
        appendByte(upperHexDigit(sum >> 4));
        appendByte(upperHexDigit(sum));
    }
    return 0;
}
