// One received NMEA sentence: its bytes, split into fields, with the NMEA checksum.
//
// Field 0 is the name after the "$"; a normal line's last field is the two checksum digits
// after the "*". The desktop program only splits; the Pocket PC program also checks the
// checksum and empties a sentence that fails it.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>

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
    // The text copyField would give for field `index`, read in place: at most 99 bytes, ending
    // before a NUL byte; empty when there is no such field.
    std::string_view fieldView(int index) const {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(fieldCount)) return {};
        const char* text = data + fields[index].start;
        std::size_t n = fields[index].length;
        if (n > kFieldCopySize - 1) n = kFieldCopySize - 1;
        return holdsNul ? untilNul(text, n) : std::string_view(text, n);
    }
    // Start of field `index` in data, or null when there is no such field.
    const char* fieldText(int index) const;
    // True for the field that follows the "*": the checksum digits, not sentence data.
    bool isChecksumField(int index) const { return index == checksumField; }

    // Zeroed once, so that the splitter, which reads sixteen bytes at a time, never looks at
    // bytes that were never written; after that it is not cleared between sentences.
    char data[kCapacity] = {};
    std::int32_t length = 0;
    FieldSpan fields[kMaxFields + 1];
    std::int32_t fieldCount = 0;
    std::int32_t checksumField = -1;  // index of the field after "*", -1 when there is none

private:
    // Whether the digits after the "*" give `computed`, the checksum of this line.
    bool checksumMatches(std::uint8_t computed) const;
    // XOR of the bytes after "$" and before index `end`.
    std::uint8_t checksumBefore(int end) const;
    static std::string_view untilNul(const char* text, std::size_t n);
    void clearFields(int from, int to);

    // Whether the split line holds a NUL byte, which ends a field's text as it ends a copy's.
    // Receivers never send one: a field read in place is searched for it only when there is one.
    bool holdsNul = false;
};
