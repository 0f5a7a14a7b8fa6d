#include "nmea/number_readers.h"

#include <algorithm>
#include <iterator>

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value of c as a decimal digit, or a number above 9 when it is none.
unsigned digitValue(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// A fraction digit d at place k (k = 1 right after the point) adds d * 0.1 * 0.1 * ... with k
// factors, multiplied in that order. Those products are made once, for every digit value over
// the places real sentences use; farther places carry them on one factor per place, which
// gives the very same doubles without multiplying k times for the k-th digit.
constexpr int kTabledPlaces = 20;

struct PlaceValues {
    double ofDigit[kTabledPlaces][10];  // [k - 1][d]
};

constexpr PlaceValues kPlaceValues = [] {
    PlaceValues table{};
    for (int d = 0; d < 10; ++d) {
        double product = d;
        for (int k = 0; k < kTabledPlaces; ++k) {
            product *= 0.1;
            table.ofDigit[k][d] = product;
        }
    }
    return table;
}();

}  // namespace

double parseDecimal(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    double value = 0;
    for (unsigned d; p != end && (d = digitValue(*p)) <= 9; ++p) value = value * 10.0 + d;
    if (p == end) return value;
    if (*p != '.') return 0;

    int places = 0;
    double farther[10];  // each digit value's product at the current place, past the table
    for (++p; p != end; ++p) {
        if (*p == '.') continue;  // a second point changes nothing
        const unsigned d = digitValue(*p);
        if (d > 9) return 0;
        if (places < kTabledPlaces) {
            value += kPlaceValues.ofDigit[places++][d];
            continue;
        }
        const double(&last)[10] = kPlaceValues.ofDigit[kTabledPlaces - 1];
        if (places++ == kTabledPlaces) std::copy(std::begin(last), std::end(last), farther);
        for (double& product : farther) product *= 0.1;
        value += farther[d];
    }
    return value;
}

void splitDegreesMinutes(std::string_view text, double& degrees, double& minutes, double& seconds) {
    // Each part is read as it would stand in a 20-byte work buffer: a part longer than 19
    // characters (no real position has one) is cut to its first 19.
    constexpr std::size_t kPart = 19;
    const std::size_t p = std::min(text.find('.'), text.size());

    // The seconds come from "0" followed by the point and the fraction digits; that leading
    // zero adds nothing to what the point and the digits read as on their own.
    seconds = parseDecimal(text.substr(p, kPart - 1)) * 60.0;
    if (p > 2) {
        minutes = parseDecimal(text.substr(p - 2, 2));
        degrees = parseDecimal(text.substr(0, std::min(p - 2, kPart)));
    } else {
        minutes = 0;
        degrees = 0;
    }
}

double readPosition(std::string_view text, double& degrees, double& minutes, double& seconds) {
    // What the receivers send (a few digits, a point, a few fraction digits) is read in one
    // pass. Up to 15 digits the whole part is an exact integer, which the digit-by-digit double
    // sum is as well, so its last two digits are the minutes and the rest the degrees; the
    // seconds' fraction is summed in the same order as the whole value's. Anything else (a
    // longer part, a second point, a stray character) takes the long way.
    auto longWay = [&] {
        const double value = parseDecimal(text);
        if (value != 0) splitDegreesMinutes(text, degrees, minutes, seconds);
        return value;
    };
    constexpr std::size_t kExactDigits = 15;
    constexpr std::size_t kFractionDigits = 17;  // what the seconds' 19-character cut keeps
    const std::size_t n = text.size();
    std::uint64_t whole = 0;
    std::size_t i = 0;
    for (unsigned d; i < n && i < kExactDigits && (d = digitValue(text[i])) <= 9; ++i)
        whole = whole * 10 + d;
    if (i < n && text[i] != '.') return longWay();
    const std::size_t point = i;

    double value = static_cast<double>(whole);
    double fraction = 0;
    for (std::size_t k = 0; ++i < n; ++k) {
        const unsigned d = digitValue(text[i]);
        if (d > 9 || k == kFractionDigits) return longWay();
        value += kPlaceValues.ofDigit[k][d];
        fraction += kPlaceValues.ofDigit[k][d];
    }
    if (value == 0) return 0;
    seconds = fraction * 60.0;
    degrees = point > 2 ? static_cast<double>(whole / 100) : 0;
    minutes = point > 2 ? static_cast<double>(whole % 100) : 0;
    return value;
}

std::int32_t parseInteger(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    unsigned d;
    if (text.size() <= 9) {
        // What the receivers send: no more than a few digits, which cannot overflow.
        std::int32_t value = 0;
        for (; p != end && (d = digitValue(*p)) <= 9; ++p) value = value * 10 + std::int32_t(d);
        if (p != text.data() || p == end) return value;
    }
    while (p != end && isSpace(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Nine digits always fit; a longer run is held at the limit so that it cannot overflow.
    constexpr long long kLimit = 2147483648LL;
    long long value = 0;
    const char* const unchecked = p + std::min<std::ptrdiff_t>(end - p, 9);
    for (; p != unchecked && (d = digitValue(*p)) <= 9; ++p) value = value * 10 + d;
    for (; p != end && (d = digitValue(*p)) <= 9; ++p) value = std::min(value * 10 + d, kLimit);
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::min(value, 2147483647LL));
}

int scanTwoDigitTriple(std::string_view text, int values[3]) {
    // What the receivers send, hhmmss or ddmmyy with or without a fraction, reads directly.
    if (text.size() >= 6) {
        unsigned d[6];
        bool allDigits = true;
        for (int k = 0; k < 6; ++k) allDigits &= (d[k] = digitValue(text[k])) <= 9;
        if (allDigits) {
            for (int k = 0; k < 3; ++k) values[k] = static_cast<int>(d[2 * k] * 10 + d[2 * k + 1]);
            return 3;
        }
    }
    // "%2d" three times: each conversion skips white space, then takes at most two characters,
    // an optional sign counting as one of them. Scanning stops at the first conversion that
    // finds no digit.
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (int found = 0; found < 3; ++found) {
        while (i < n && isSpace(text[i])) ++i;
        int width = 2;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negative = text[i++] == '-';
            --width;
        }
        if (i >= n || digitValue(text[i]) > 9) return found;
        int v = 0;
        for (unsigned d; width > 0 && i < n && (d = digitValue(text[i])) <= 9; --width, ++i)
            v = v * 10 + static_cast<int>(d);
        values[found] = negative ? -v : v;
    }
    return 3;
}
