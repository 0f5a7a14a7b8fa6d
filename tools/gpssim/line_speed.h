// The bit rate a program has set on a terminal, as the kernel keeps it.
#pragma once

namespace gpssim {

// Output speed of the terminal open as fd in bit/s, including rates without a B constant;
// -1 when it cannot be read.
long lineSpeed(int fd);

// Whether Linux has a termios constant for this rate. Wine leaves the line at 38400 for the
// rates it cannot express, so a receiver at such a rate is compared against that instead.
bool linuxHasRate(long rate);

}  // namespace gpssim
