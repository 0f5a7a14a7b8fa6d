#include "nmea/nmea_sentence.h"

#include <cstring>

#include "base/variant.h"

namespace {

bool isSeparator(char c) { return c == ',' || c == '*' || c == '\r' || c == '\n'; }

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads [text, text + length) the way "%x" would: leading white space, an optional sign, an
// optional 0x, then hex digits. Bounded by the field, so it never reads past the sentence.
// Returns false when there is no hex digit at all.
bool scanHex(const char* text, int length, unsigned& value) {
    int i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i + 1 < length && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < length && hexDigitValue(text[i + 2]) >= 0)
        i += 2;
    unsigned v = 0;
    int digits = 0;
    for (; i < length && hexDigitValue(text[i]) >= 0; ++i, ++digits)
        v = v * 16u + static_cast<unsigned>(hexDigitValue(text[i]));
    if (digits == 0) return false;
    value = negative ? 0u - v : v;
    return true;
}

}  // namespace

std::uint8_t NmeaSentence::checksum() const {
    std::uint8_t sum = 0;
    for (int i = 1; i < length; ++i) {
        char c = data[i];
        if (c == '*' || c == '\r' || c == '\n') break;
        sum ^= static_cast<std::uint8_t>(c);
    }
    return sum;
}

int NmeaSentence::tokenize() {
    int run = 0;
    for (int i = 1; i < length; ++i) {
        if (!isSeparator(data[i])) {
            ++run;
            continue;
        }
        if (fieldCount < kMaxFields) {
            int start = i - run;
            // A field table entry holds its start and length in 8 bits, which covers every
            // field inside the first 255 bytes of a line (sentences are at most 82 characters).
            // The sentence ends at the first field that does not fit: what lies beyond is
            // treated like a line cut short, never recorded with a wrapped-around position.
            if (start > 255 || run > 255) break;
            fields[fieldCount].start = static_cast<std::uint8_t>(start);
            fields[fieldCount].length = static_cast<std::uint8_t>(run);
            ++fieldCount;
            if (data[i] == '*' && checksumField < 0) checksumField = fieldCount;
        }
        run = 0;
    }
    if constexpr (kPocketPc) {
        if (!checksumMatches()) {
            reset();
            return 0;
        }
    }
    return 1;
}

bool NmeaSentence::checksumMatches() const {
    if (fieldCount == 0) return true;
    const FieldSpan& last = fields[fieldCount - 1];
    unsigned sent = 0;
    // A last field without a single hex digit carries no checksum to compare: the sentence
    // cannot be verified and is rejected like a mismatch.
    if (!scanHex(data + last.start, last.length, sent)) return false;
    return static_cast<std::uint8_t>(sent) == checksum();
}

void NmeaSentence::reset() {
    length = 0;
    fieldCount = 0;
    checksumField = -1;
    for (FieldSpan& f : fields) f.start = f.length = 0;
}

int NmeaSentence::load(const char* text, int textLength) {
    for (FieldSpan& f : fields) f.start = f.length = 0;
    fieldCount = 0;
    checksumField = -1;
    int n = textLength < 0 ? 0 : (textLength < kCapacity ? textLength : kCapacity);
    if (n > 0) std::memcpy(data, text, static_cast<std::size_t>(n));
    length = n;
    return tokenize();
}

int NmeaSentence::copyField(int index, FieldCopy& out) const {
    if (index < 0 || index >= fieldCount) return 0;
    int n = fields[index].length;
    // Fields longer than the copy buffer are cut to what fits with the terminating NUL.
    if (n > kFieldCopySize - 1) n = kFieldCopySize - 1;
    std::memcpy(out, data + fields[index].start, static_cast<std::size_t>(n));
    out[n] = '\0';
    return 1;
}

const char* NmeaSentence::fieldText(int index) const {
    if (index < 0 || index >= fieldCount) return nullptr;
    return data + fields[index].start;
}
