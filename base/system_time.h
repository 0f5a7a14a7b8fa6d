// The platform's date-time record. On Windows it is the system's own SYSTEMTIME; elsewhere
// (the native build of the portable core) a record of the same layout: eight unsigned
// 16-bit values.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windef.h>
#include <minwinbase.h>
#else
struct SYSTEMTIME {
    std::uint16_t wYear;
    std::uint16_t wMonth;
    std::uint16_t wDayOfWeek;
    std::uint16_t wDay;
    std::uint16_t wHour;
    std::uint16_t wMinute;
    std::uint16_t wSecond;
    std::uint16_t wMilliseconds;
};
#endif

static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is eight 16-bit values");
