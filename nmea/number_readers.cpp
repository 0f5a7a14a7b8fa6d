#include "nmea/number_readers.h"

#include <cstring>

double parseDecimal(const char* text) {
    double value = 0;
    bool pastPoint = false;
    int fractionDigits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '.') {
            pastPoint = true;
            continue;
        }
        if (*p < '0' || *p > '9') return 0;
        double digit = *p - '0';
        if (!pastPoint) {
            value = value * 10.0 + digit;
        } else {
            ++fractionDigits;
            for (int k = 0; k < fractionDigits; ++k) digit *= 0.1;
            value += digit;
        }
    }
    return value;
}

void splitDegreesMinutes(const char* text, double& degrees, double& minutes, double& seconds) {
    // Each part is rebuilt in a 20-byte buffer. A part longer than 19 characters (no real
    // position has one) is cut to its first 19, so the buffer can never overflow.
    constexpr std::size_t kPart = 19;
    char part[kPart + 1];

    std::size_t length = std::strlen(text);
    const char* point = std::strchr(text, '.');
    std::size_t p = point ? static_cast<std::size_t>(point - text) : length;

    part[0] = '0';
    std::size_t fraction = length - p;
    if (fraction > kPart - 1) fraction = kPart - 1;
    std::memcpy(part + 1, text + p, fraction);
    part[1 + fraction] = '\0';
    seconds = parseDecimal(part) * 60.0;

    if (p > 2) {
        part[0] = text[p - 2];
        part[1] = text[p - 1];
        part[2] = '\0';
        minutes = parseDecimal(part);

        std::size_t whole = p - 2 < kPart ? p - 2 : kPart;
        std::memcpy(part, text, whole);
        part[whole] = '\0';
        degrees = parseDecimal(part);
    } else {
        minutes = 0;
        degrees = 0;
    }
}

namespace {
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

std::int32_t parseInteger(const char* text) {
    const char* p = text;
    while (isSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Accumulate in 64 bits and saturate: an absurdly long digit run must not overflow.
    long long value = 0;
    constexpr long long kLimit = 2147483648LL;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<std::int32_t>(value);
}

int scanTwoDigitTriple(const char* text, int values[3]) {
    // "%2d" three times: each conversion skips white space, then takes at most two characters,
    // an optional sign counting as one of them. Scanning stops at the first conversion that
    // finds no digit.
    const char* p = text;
    for (int found = 0; found < 3; ++found) {
        while (isSpace(*p)) ++p;
        int width = 2;
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p++ == '-';
            --width;
        }
        if (*p < '0' || *p > '9') return found;
        int v = 0;
        for (; width > 0 && *p >= '0' && *p <= '9'; --width, ++p) v = v * 10 + (*p - '0');
        values[found] = negative ? -v : v;
    }
    return 3;
}
