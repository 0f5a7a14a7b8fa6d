// Civil time in UTC, as the simulator's sentences and settings write it: Unix seconds to a date
// and time of day, and the ISO form its options take back to Unix seconds. Plain C++, with no
// time zone and no operating-system clock.
#pragma once

#include <cstdint>

namespace gpssim {

struct CivilTime {
    int year, month, day, hour, minute, second;
};
CivilTime civilFromUnix(std::int64_t utc);

// "2026-12-21T08:00:00Z" to Unix seconds.
bool parseIsoUtc(const char* text, std::int64_t* utc);

}  // namespace gpssim
