// Port names as the tests write them: ASCII, turned into the character type the program's
// port names take.
#pragma once

#include <string>

#include "serial/port_name.h"

namespace testports {

inline std::basic_string<PortNameChar> portNameOf(const char* ascii) {
    std::basic_string<PortNameChar> name;
    for (; *ascii; ++ascii) name.push_back(static_cast<PortNameChar>(*ascii));
    return name;
}

}  // namespace testports
