#include "nmea/nmea_sentence.h"

#include <cstring>

// A processor without SSE2 (an ARM handheld's) gets the plain classifier below. The native
// build compiles the decoder's tests and a fuzz target a second time with
// ORBISK_PLAIN_CLASSIFIER set, so that both classifiers are held to the same results.
#if defined(__SSE2__) && !defined(ORBISK_PLAIN_CLASSIFIER)
#define ORBISK_SSE2_CLASSIFIER 1
#include <emmintrin.h>
#endif

#include "base/variant.h"
#include "nmea/nmea_checksum.h"

namespace {

// The splitter reads the sentence sixteen bytes at a time and gets one bit a byte for each kind
// of byte it cares about, so that it branches once a field rather than once a byte.
constexpr int kChunk = 16;
constexpr int kBlock = 64;  // four chunks: one mask covers a whole normal sentence
static_assert(NmeaSentence::kCapacity % kBlock == 0, "blocks tile the buffer");

struct ChunkBits {
    unsigned separators;  // ",", "*", CR and LF
    unsigned ends;   // "*", CR and LF: the separators that end the checksummed text
    unsigned stars;  // "*" alone: the field after the first one holds the checksum digits
    unsigned nuls;
};

#if defined(ORBISK_SSE2_CLASSIFIER)

ChunkBits classifyChunk(const char* bytes) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    auto equal = [&chunk](char c) { return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c)); };
    auto bitsOf = [](__m128i bytesEqual) {
        return static_cast<unsigned>(_mm_movemask_epi8(bytesEqual));
    };
    const __m128i stars = equal('*');
    const __m128i ends = _mm_or_si128(stars, _mm_or_si128(equal('\r'), equal('\n')));
    return {bitsOf(_mm_or_si128(ends, equal(','))), bitsOf(ends), bitsOf(stars), bitsOf(equal('\0'))};
}

#else

ChunkBits classifyChunk(const char* bytes) {
    ChunkBits bits{0, 0, 0, 0};
    for (int k = 0; k < kChunk; ++k) {
        const char c = bytes[k];
        const bool end = c == '*' || c == '\r' || c == '\n';
        bits.separators |= unsigned{end || c == ','} << k;
        bits.ends |= unsigned{end} << k;
        bits.stars |= unsigned{c == '*'} << k;
        bits.nuls |= unsigned{c == '\0'} << k;
    }
    return bits;
}

#endif

struct BlockBits {
    std::uint64_t separators;
    std::uint64_t ends;
    std::uint64_t stars;
    std::uint64_t nuls;
};

// The bits of the block of data that starts at index `at`, for the indices the split walks
// (1 to length - 1) only. Inlined into the split, its four masks stay in registers.
[[gnu::always_inline]] inline BlockBits blockAt(const char* data, int at, int length) {
    BlockBits bits{0, 0, 0, 0};
    for (int k = 0; k < kBlock && at + k < length; k += kChunk) {
        const ChunkBits chunk = classifyChunk(data + at + k);
        bits.separators |= std::uint64_t{chunk.separators} << k;
        bits.ends |= std::uint64_t{chunk.ends} << k;
        bits.stars |= std::uint64_t{chunk.stars} << k;
        bits.nuls |= std::uint64_t{chunk.nuls} << k;
    }
    std::uint64_t walked = at == 0 ? ~std::uint64_t{1} : ~std::uint64_t{0};
    if (length - at < kBlock) walked &= (std::uint64_t{1} << (length - at)) - 1;
    bits.separators &= walked;
    bits.ends &= walked;
    bits.stars &= walked;
    bits.nuls &= walked;
    return bits;
}

int lowestBit(std::uint64_t bits) { return __builtin_ctzll(bits); }

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The white space a scanf conversion skips: space, tab, LF, VT, FF and CR.
bool isScanfSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads [text, text + length) the way "%x" would: leading white space, an optional sign, an
// optional 0x, then hex digits. Bounded by the field, so it never reads past the sentence.
// Returns false when there is no hex digit at all.
bool scanHex(const char* text, int length, unsigned& value) {
    int i = 0;
    while (i < length && isScanfSpace(text[i])) ++i;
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
    int end = length;
    for (int at = 0; at < length; at += kBlock) {
        if (std::uint64_t ends = blockAt(data, at, length).ends) {
            end = at + lowestBit(ends);
            break;
        }
    }
    return checksumBefore(end);
}

std::uint8_t NmeaSentence::checksumBefore(int end) const {
    return end > 1 ? xorOfBytes(data + 1, end - 1) : 0;
}

int NmeaSentence::tokenize() {
    FieldSpan* const first = fields + fieldCount;
    FieldSpan* const full = fields + kMaxFields;
    FieldSpan* field = first;
    // The split works on locals: the byte-sized table writes could otherwise be taken to change
    // the members they stand for.
    int start = 1;  // the "$" at index 0 belongs to no field
    auto record = [&field, &start](int separator) {
        field->start = static_cast<std::uint8_t>(start);
        field->length = static_cast<std::uint8_t>(separator - start);
        ++field;
        start = separator + 1;
    };
    // Where the checksummed text ends, once a block holding its end has been classified: the
    // Pocket PC check then needs no second pass over the line.
    int checksumEnd = -1;
    int firstStar = -1;
    for (int at = 0; at < length && field != full; at += kBlock) {
        const BlockBits bits = blockAt(data, at, length);
        holdsNul = holdsNul || bits.nuls != 0;
        if constexpr (kPocketPc) {
            if (checksumEnd < 0 && bits.ends) checksumEnd = at + lowestBit(bits.ends);
        }
        if (firstStar < 0 && bits.stars) firstStar = at + lowestBit(bits.stars);
        std::uint64_t separators = bits.separators;
        if (at + kBlock <= 256) {
            for (; separators && field != full; separators &= separators - 1)
                record(at + lowestBit(separators));
        } else {
            for (; separators && field != full; separators &= separators - 1) {
                const int i = at + lowestBit(separators);
                // A field table entry holds its start and length in 8 bits, which covers every
                // field inside the first 255 bytes of a line (sentences are at most 82
                // characters), so only a block reaching past them needs this check. The sentence
                // ends at the first field that does not fit: what lies beyond is treated like a
                // line cut short, never recorded with a wrapped-around position.
                if (i > 255 && (start > 255 || i - start > 255)) break;
                record(i);
            }
        }
        if (separators) break;  // stopped before the block's end: nothing more is recorded
    }
    const int count = static_cast<int>(field - fields);
    // The checksum digits are the field after the one the first "*" ends, when the split got
    // that far; it is found once here rather than looked for at every field. Fields are
    // recorded in order and end where the next begins, so exactly one can end at the "*".
    int afterStar = checksumField;
    if (afterStar < 0 && firstStar >= 0) {
        for (const FieldSpan* f = field; f != first;) {
            --f;
            if (f->start + f->length == firstStar) {
                afterStar = static_cast<int>(f - fields) + 1;
                break;
            }
            if (f->start + f->length < firstStar) break;
        }
    }
    fieldCount = count;
    checksumField = afterStar;
    if constexpr (kPocketPc) {
        if (!checksumMatches(checksumEnd < 0 ? checksum() : checksumBefore(checksumEnd))) {
            reset();
            return 0;
        }
    }
    return 1;
}

bool NmeaSentence::checksumMatches(std::uint8_t computed) const {
    if (fieldCount == 0) return true;
    const FieldSpan& last = fields[fieldCount - 1];
    unsigned sent = 0;
    // A last field without a single hex digit carries no checksum to compare: the sentence
    // cannot be verified and is rejected like a mismatch.
    if (!scanHex(data + last.start, last.length, sent)) return false;
    return static_cast<std::uint8_t>(sent) == computed;
}

void NmeaSentence::clearFields(int from, int to) {
    for (int i = from; i < to; ++i) fields[i].start = fields[i].length = 0;
}

void NmeaSentence::reset() {
    length = 0;
    fieldCount = 0;
    checksumField = -1;
    holdsNul = false;
    clearFields(0, kMaxFields + 1);
}

int NmeaSentence::load(const char* text, int textLength) {
    // The table is empty past fieldCount at all times, so emptying it for the new line comes
    // down to clearing the entries of the previous line that this one does not fill itself.
    const int previousCount = fieldCount;
    fieldCount = 0;
    checksumField = -1;
    holdsNul = false;
    int n = textLength < 0 ? 0 : (textLength < kCapacity ? textLength : kCapacity);
    if (n > 0) std::memcpy(data, text, static_cast<std::size_t>(n));
    length = n;
    int result = tokenize();
    clearFields(fieldCount, previousCount);
    return result;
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

std::string_view NmeaSentence::untilNul(const char* text, std::size_t n) {
    const void* nul = std::memchr(text, 0, n);
    return {text, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : n};
}

const char* NmeaSentence::fieldText(int index) const {
    if (index < 0 || index >= fieldCount) return nullptr;
    return data + fields[index].start;
}
