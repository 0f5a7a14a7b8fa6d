// One received NMEA sentence: its bytes, split into fields, with the NMEA checksum.
//
// Field 0 is the name after the "$"; a normal line's last field is the two checksum digits
// after the "*". The desktop program only splits; the Pocket PC program also checks the
// checksum and empties a sentence that fails it.
#pragma once

#include <cstdint>

struct FieldSpan {
    virtual ~FieldSpan() = default;
    std::uint8_t start = 0;   // index in data of the field's first byte
    std::uint8_t length = 0;  // bytes in the field
};

class NmeaSentence {
public:
    static constexpr int kCapacity = 1024;
    static constexpr int kMaxFields = 49;
    static constexpr int kFieldCopySize = 100;  // every field copy goes to a buffer this big
    using FieldCopy = char[kFieldCopySize];

    virtual ~NmeaSentence() = default;
    // XOR of the bytes after "$", up to the first "*", CR or LF, or the end of the text.
    virtual std::uint8_t checksum() const;
    // Splits data into fields. Desktop: always 1. Pocket PC: 0 (and the sentence emptied)
    // when the checksum the receiver sent does not match.
    virtual int tokenize();

    void reset();
    int load(const char* text, int textLength);
    // Copies field `index`, NUL-terminated, into `out`; 0 and `out` untouched when there is no
    // such field. A field longer than the buffer is cut to its first 99 bytes.
    int copyField(int index, FieldCopy& out) const;
    // Start of field `index` in data, or null when there is no such field.
    const char* fieldText(int index) const;
    // True for the field that follows the "*": the checksum digits, not sentence data.
    bool isChecksumField(int index) const { return index == checksumField; }

    char data[kCapacity];
    std::int32_t length = 0;
    FieldSpan fields[kMaxFields + 1];
    std::int32_t fieldCount = 0;
    std::int32_t checksumField = -1;  // index of the field after "*", -1 when there is none

private:
    bool checksumMatches() const;
};
