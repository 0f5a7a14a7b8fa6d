// What the simulator needs of the Linux machine it runs on beside Wine: its clocks, its log and
// files that a reader on the bed never finds half written.
#pragma once

#include <cstdint>
#include <string>

namespace gpssim {

// One line on stderr, stamped with the wall clock.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For the stamp records: the clock that Wine's QueryPerformanceCounter counts (in 100 ns
// units), so that a Windows program on the bed can tell how long ago a stamp was taken.
std::int64_t monotonicNanoseconds();

// The wall clock in seconds: cycles go at the top of its seconds, as a receiver's do.
double nowSeconds();

// Writes the file under another name and renames it into place.
bool writeWholeFile(const std::string& path, const std::string& text);

// Points path at target by renaming a fresh link over it, so a program opening the port never
// finds the path missing halfway.
bool pointLink(const std::string& path, const std::string& target);

}  // namespace gpssim
