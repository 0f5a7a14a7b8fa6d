// Whether a line the program sent is a sentence whose checksum holds, as a receiver reads its
// commands. The checksum itself is the decoder's (nmea/nmea_checksum.h).
#pragma once

#include <cstddef>

namespace gpssim {

// True when the line is "$...*hh" (optionally followed by CR/LF) with a matching checksum.
bool checksumValid(const char* line, std::size_t length);

}  // namespace gpssim
