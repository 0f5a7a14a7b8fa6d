// Kept apart from every other file: <asm/termbits.h> (termios2, which carries any rate) clashes
// with glibc's <termios.h>.
#include "tools/gpssim/line_speed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

// Turns the kernel's termios2 speed codes into bit rates, with one table serving both the reading
// of a terminal's current speed and the test whether a rate has a constant.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace gpssim {

namespace {
struct RateCode {
    unsigned code;
    long rate;
};
// B constants are bit patterns for c_cflag, not rates, hence the pairs.
constexpr RateCode kRates[] = {
    {B50, 50},          {B75, 75},          {B110, 110},        {B134, 134},         {B150, 150},
    {B200, 200},        {B300, 300},        {B600, 600},        {B1200, 1200},       {B1800, 1800},
    {B2400, 2400},      {B4800, 4800},      {B9600, 9600},      {B19200, 19200},     {B38400, 38400},
    {B57600, 57600},    {B115200, 115200},  {B230400, 230400},  {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},  {B921600, 921600},  {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
    {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000},
};
}  // namespace

long lineSpeed(int fd) {
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0) return -1;
    unsigned code = t.c_cflag & CBAUD;
    // The rate is then a plain number in c_ospeed, so a line set to 12345 bit/s returns 12345.
    if (code == BOTHER) return static_cast<long>(t.c_ospeed);
    // B0 has no table entry; without this it would return -1, like a failed read.
    if (code == B0) return 0;
    for (const RateCode& r : kRates)
        if (r.code == code) return r.rate;
    return -1;
}

// For 14400 this is false, so Port::listening expects 38400 on the line.
bool linuxHasRate(long rate) {
    for (const RateCode& r : kRates)
        if (r.rate == rate) return true;
    return false;
}

}  // namespace gpssim
