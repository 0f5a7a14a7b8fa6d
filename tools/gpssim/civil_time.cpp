/*
 * Converts between Unix seconds and UTC dates by integer arithmetic alone, on years that begin in
 * March so that a leap day falls last. Both directions count in eras of 400 years (146097 days)
 * and shift by the same 719468 days, so they must change together.
 */
#include "tools/gpssim/civil_time.h"

#include <cstdio>

namespace gpssim {

namespace {
// Days since 1970-01-01 from a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // For 1970-01-01 the year is 1969 and the month index 10, giving day 306 of the March year
    // and, after the shift, 0.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
}  // namespace

CivilTime civilFromUnix(std::int64_t utc) {
    // Rounds down, so the seconds left are never negative: -1 gives day -1 and 23:59:59.
    std::int64_t days = utc >= 0 ? utc / 86400 : -((-utc + 86399) / 86400);
    std::int64_t secs = utc - days * 86400;
    std::int64_t z = days + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    CivilTime t;
    t.year = static_cast<int>(y + (m <= 2));
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    return t;
}

bool parseIsoUtc(const char* text, std::int64_t* utc) {
    int y, mo, d, h, mi, s;
    char z = 0;
    int used = 0;
    // %n does not count towards the seven; it marks where parsing stopped, so trailing text is
    // refused.
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &z, &used) != 7 || z != 'Z' ||
        text[used] != '\0')
        return false;
    // Second 60, a leap second, is let through and becomes the next minute's first.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || y < 1970) return false;
    *utc = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
    return true;
}

}  // namespace gpssim
