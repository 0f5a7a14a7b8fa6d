// The framing a serial port puts on its line: which of the driver's settings `configure`
// changes, and to what. Plain values, so the rule is tested without a driver.
#pragma once

#include <cstdint>

// The driver's settings that the port touches, with the platform's codes: parity 0 is none
// (1 odd, 2 even, 3 mark, 4 space), stop bits 0 is one (1 one and a half, 2 two).
struct LineFraming {
    bool binary = false;
    std::uint8_t byteSize = 8;
    bool parityChecking = false;
    std::uint8_t parity = 0;
    std::uint8_t stopBits = 0;
    std::uint32_t baudRate = 0;
};

inline constexpr std::uint8_t kNoParityCode = 0;
inline constexpr std::uint8_t kOneStopBitCode = 0;

// Binary mode on, the byte size and bit rate (by the rate table) as requested. Parity 'N'
// switches parity and its checking off, any other character keeps the driver's; a stop-bit
// count of 1 selects one stop bit, any other keeps the driver's.
void applyRequestedFraming(LineFraming& driver, std::int32_t baudRate, char parity,
                           std::uint8_t dataBits, std::uint8_t stopBits);
