// The number readers every sentence parser shares. They never fail: malformed text reads as 0.
// Each reads the whole of the text it is given: a field read in place, or a C string.
#pragma once

#include <cstdint>
#include <string_view>

// Reads digits with an optional "." as a non-negative decimal; any other character
// (sign, space, exponent) makes the whole value 0. Fraction digits are added one by one,
// each scaled by repeated multiplication by 0.1.
double parseDecimal(std::string_view text);

// Splits ddmm.mmmm (or dddmm.mmmm) into whole degrees, whole minutes and seconds.
void splitDegreesMinutes(std::string_view text, double& degrees, double& minutes, double& seconds);

// A latitude or longitude as the RMC sentence gives it: returns parseDecimal(text) and, when
// that is not 0, stores the parts splitDegreesMinutes(text) gives; when it is 0 the parts are
// left as they were.
double readPosition(std::string_view text, double& degrees, double& minutes, double& seconds);

// The standard decimal integer conversion: leading white space, an optional sign and the
// leading digits; text without digits gives 0. Values beyond 32 bits saturate.
std::int32_t parseInteger(std::string_view text);

// The scanf pattern "%2d%2d%2d" over hhmmss or ddmmyy: stores up to three numbers in order and
// returns how many it found. Numbers it did not find leave their slots as they were.
int scanTwoDigitTriple(std::string_view text, int values[3]);
