/*
 * Turns child ids and list indices into control roles, bit rates and display texts, using the
 * header's tables and one shared bounded formatter.
 */
#include "setup/setup_controls.h"

#include <cstdio>
#include <cstring>

bool setupControlForId(int id, SetupControl& role) {
    for (const SetupControlSpec& spec : kSetupControls) {
        if (spec.id() == id) {
            role = spec.role;
            return true;
        }
    }
    // role keeps whatever the caller put in it, so the result must be tested before role is read.
    return false;
}

std::int32_t baudRateAt(long selectedIndex) {
    if (selectedIndex < 0 || selectedIndex >= kBaudRateCount) selectedIndex = kFallbackIndex;
    return kBaudRates[selectedIndex];
}

namespace {
bool formatInto(char* out, std::size_t capacity, const char* format, long value) {
    if (!out || capacity == 0) return false;
    std::memset(out, 0, capacity);
    const int n = std::snprintf(out, capacity, format, value);
    // snprintf returns the full text's length without the terminator, so a result equal to
    // capacity already means a cut text: "COM10:" has 6 characters and needs a capacity of at
    // least 7.
    if (n < 0 || static_cast<std::size_t>(n) >= capacity) {
        out[0] = 0;
        return false;
    }
    return true;
}
}  // namespace

bool formatPortName(int n, char* out, std::size_t capacity) {
    return formatInto(out, capacity, "COM%ld:", n);
}

bool portListText(int index, char (&out)[kListTextCapacity]) {
    if (index < 0 || index >= kPortListCount) {
        std::memset(out, 0, sizeof out);
        return false;
    }
    return formatPortName(index + 1, out, sizeof out);
}

bool baudListText(int index, char (&out)[kListTextCapacity]) {
    if (index < 0 || index >= kBaudRateCount) {
        std::memset(out, 0, sizeof out);
        return false;
    }
    return formatInto(out, sizeof out, "%ld", kBaudRates[index]);
}
