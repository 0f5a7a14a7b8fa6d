// The number readers every sentence parser shares. They never fail: malformed text reads as 0.
#pragma once

#include <cstdint>

// Reads digits with an optional "." as a non-negative decimal; any other character
// (sign, space, exponent) makes the whole value 0. Fraction digits are added one by one,
// each scaled by repeated multiplication by 0.1.
double parseDecimal(const char* text);

// Splits ddmm.mmmm (or dddmm.mmmm) into whole degrees, whole minutes and seconds.
void splitDegreesMinutes(const char* text, double& degrees, double& minutes, double& seconds);

// The standard decimal integer conversion: leading white space, an optional sign and the
// leading digits; text without digits gives 0. Values beyond 32 bits saturate.
std::int32_t parseInteger(const char* text);

// The scanf pattern "%2d%2d%2d" over hhmmss or ddmmyy: stores up to three numbers in order and
// returns how many it found. Numbers it did not find leave their slots as they were.
int scanTwoDigitTriple(const char* text, int values[3]);
