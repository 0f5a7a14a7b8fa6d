// The NMEA-0183 checksum: the XOR of a sentence's bytes between its "$" and its "*". One
// definition for the decoder, which checks what a receiver sent, for the command composer and
// the receiver simulator, which send it, and for the tests, which frame their sentences by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// XOR of n bytes, eight at a time.
inline std::uint8_t xorOfBytes(const char* bytes, int n) {
    std::uint64_t words = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        words ^= word;
    }
    words ^= words >> 32;
    words ^= words >> 16;
    words ^= words >> 8;
    auto sum = static_cast<std::uint8_t>(words);
    for (; i < n; ++i) sum ^= static_cast<std::uint8_t>(bytes[i]);
    return sum;
}

// The checksum of a sentence's text: the bytes after a leading "$" up to the first "*", CR or
// LF, or the end of the text.
inline std::uint8_t nmeaChecksum(const char* sentence, std::size_t length) {
    std::size_t begin = length > 0 && sentence[0] == '$' ? 1 : 0;
    std::size_t end = begin;
    while (end < length && sentence[end] != '*' && sentence[end] != '\r' && sentence[end] != '\n') ++end;
    return xorOfBytes(sentence + begin, static_cast<int>(end - begin));
}
