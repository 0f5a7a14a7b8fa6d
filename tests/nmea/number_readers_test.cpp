/*
 * Holds the number readers to literal tables and, where rounding matters, to reference
 * computations compared bit for bit. byTheRule rebuilds a decimal one digit at a time and so
 * serves as the reference for parseDecimal. parseDecimal and splitDegreesMinutes, called one after
 * the other, are in turn the reference for readPosition, which does both jobs at once. Output
 * variables mostly start at -1, so a part that a reader leaves unwritten can be told from one it
 * sets to 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "nmea/number_readers.h"

namespace {

// A second point is skipped and the digits after it carry on the fraction, so "1.2.3" reads as
// 1.23. A sign, a space or an exponent letter makes the whole value 0: "-3.2" gives 0, not -3.2.
TEST(ParseDecimal, ReadsPlainDecimalsAndGivesZeroForAnythingElse) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0.5", 0.5}, {"123", 123},  {".25", 0.25}, {"-3.2", 0}, {"1.2.3", 1.23},
        {"", 0},      {"+1", 0},     {" 1", 0},     {"1e3", 0},  {"022.4", 22.4},
        {"5029.3800", 5029.38},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(parseDecimal(c.text), c.value) << c.text;
}

// Needs exact equality: 4 * 0.1 * 0.1 is evaluated left to right and rounds twice, as the reader
// must. Writing 0.04 or regrouping the product may change the last bit.
TEST(ParseDecimal, BuildsTheFractionDigitByDigit) {
    // 12.34 is the floating sum 12 + 3*0.1 + 4*0.1*0.1, not the library's nearest double.
    double expected = 12.0 + 3 * 0.1 + 4 * 0.1 * 0.1;
    EXPECT_EQ(parseDecimal("12.34"), expected);
}

// The value the reading rule gives, step by step: before the point, value times 10 plus the
// digit; the k-th digit after it adds the digit times 0.1, k times in a row.
double byTheRule(const std::string& whole, const std::string& fraction) {
    double value = 0;
    for (char c : whole) value = value * 10.0 + (c - '0');
    int k = 0;
    for (char c : fraction) {
        double term = c - '0';
        ++k;
        // Multiplies step by step to keep the rounding of each step; a single multiplication by a
        // ready-made power of ten could end on a neighbouring double.
        for (int i = 0; i < k; ++i) term *= 0.1;
        value += term;
    }
    return value;
}

TEST(ParseDecimal, LongDigitRunsGiveExactlyTheDigitByDigitSum) {
    const std::string pi = "14159265358979323846264338327950288419716939937510";
    const struct {
        std::string whole, fraction;
    } cases[] = {
        {"3", pi.substr(0, 19)},  {"3", pi.substr(0, 20)}, {"3", pi.substr(0, 21)},
        {"3", pi},                {"0", std::string(25, '0') + "7"},
        {"", std::string(98, '9')},
        {"123456789012345678901234567890", "5"},
        {"0", std::string(320, '0') + "5"},  // far down among the subnormal numbers
        {"0", std::string(400, '0') + "9"},  // below the smallest double: adds nothing
    };
    for (const auto& c : cases) {
        const std::string text = c.whole + "." + c.fraction;
        EXPECT_EQ(parseDecimal(text), byTheRule(c.whole, c.fraction)) << text;
    }
    // Checked apart from byTheRule, since two zeros would also agree: 5e-321 must survive as a
    // subnormal, while 9e-401 must vanish.
    EXPECT_GT(parseDecimal("0." + std::string(320, '0') + "5"), 0);
    EXPECT_EQ(parseDecimal("0." + std::string(400, '0') + "9"), 0);
    // A second point changes nothing, however far down the fraction it comes.
    EXPECT_EQ(parseDecimal("2." + pi.substr(0, 30) + "." + pi.substr(30)), byTheRule("2", pi));
    // Anything but a digit or a point still makes the whole value 0, at any place.
    EXPECT_EQ(parseDecimal("3." + pi + "x"), 0);
    EXPECT_EQ(parseDecimal("3." + pi.substr(0, 25) + "-" + pi.substr(25)), 0);
}

// The last two digits before the point are minutes and those ahead of them degrees; the fraction
// times 60 gives seconds, so "4807.038" is 48, 7 and 0.038 * 60 = 2.28. With two digits or fewer
// before the point, degrees and minutes are both 0, as "07.5" shows.
TEST(SplitDegreesMinutes, SplitsIntoDegreesMinutesAndSeconds) {
    const struct {
        const char* text;
        double degrees, minutes, seconds;
    } cases[] = {
        {"4807.038", 48, 7, 2.28},      {"07.5", 0, 0, 30},
        {"4807", 48, 7, 0},             {"2503.1234", 25, 3, 7.404},
        {"12134.5678", 121, 34, 34.068}, {"", 0, 0, 0},
        {"5", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Empty text must overwrite these with zeros, unlike readPosition, which leaves the parts
        // alone.
        double d = -1, m = -1, s = -1;
        splitDegreesMinutes(c.text, d, m, s);
        EXPECT_DOUBLE_EQ(d, c.degrees) << c.text;
        EXPECT_DOUBLE_EQ(m, c.minutes) << c.text;
        EXPECT_NEAR(s, c.seconds, 1e-9) << c.text;
    }
}

TEST(SplitDegreesMinutes, LongPartsStayInsideTheWorkBuffer) {
    // 40 degree digits and 60 fraction digits: both parts are cut to what the buffer holds.
    std::string text = std::string(40, '1') + "59." + std::string(60, '5');
    double d, m, s;
    splitDegreesMinutes(text.c_str(), d, m, s);
    EXPECT_DOUBLE_EQ(m, 59);
    // Doubles near 1.1e18 lie 128 apart, so 1e4 leaves room for rounding, yet one digit more or
    // fewer would change the value tenfold.
    EXPECT_NEAR(d, 1111111111111111111.0, 1e4);  // nineteen ones
    // 0.555... * 60 is 33.333...; digits past the eighth place move it by less than 1e-6, so the
    // exact cut does not matter here.
    EXPECT_NEAR(s, 33.3333333333, 1e-6);
}

TEST(ReadPosition, GivesTheRawValueAndItsSplitInOnePass) {
    double d = -1, m = -1, s = -1;
    EXPECT_EQ(readPosition("4807.038", d, m, s), byTheRule("4807", "038"));
    EXPECT_EQ(d, 48);
    EXPECT_EQ(m, 7);
    // The fraction is summed from 0 by itself. Subtracting 4807 from the raw value would bring in
    // the coarser rounding of a number that size.
    EXPECT_EQ(s, byTheRule("", "038") * 60.0);
    EXPECT_EQ(readPosition("01131.000", d, m, s), 1131);
    EXPECT_EQ(d, 11);
    EXPECT_EQ(m, 31);
    EXPECT_EQ(s, 0);
    // A value that reads as 0 (empty, all zeros, malformed) leaves the parts as they were.
    for (const char* zero : {"", "0000.000", "48x7.038", "-4807.038", "4807.03 "}) {
        // Without this reset the parts would still hold 11, 31 and 0 from the read above.
        d = m = s = -1;
        EXPECT_EQ(readPosition(zero, d, m, s), 0) << zero;
        EXPECT_EQ(d, -1) << zero;
        EXPECT_EQ(m, -1) << zero;
        EXPECT_EQ(s, -1) << zero;
    }
}

TEST(ReadPosition, IsExactlyTheValueAndTheSplitReadApart) {
    const std::string digits = "14159265358979323846264338327950288419716939937510";
    const std::string texts[] = {
        "5", "07.5", "4807", "12134.5678", ".5", "48.", "0.0001",
        "4807." + digits.substr(0, 16), "4807." + digits.substr(0, 17),  // around the seconds' cut
        "4807." + digits.substr(0, 18), "4807." + digits,
        "4807." + std::string(16, '0') + "9", "4807." + std::string(17, '0') + "9",
        "4807.03.8", "4807..038",                                        // second points
        digits.substr(0, 15) + ".5", digits.substr(0, 16) + ".5", digits.substr(0, 17) + ".5",
        digits.substr(0, 21) + ".5", digits.substr(0, 22) + ".5", digits + "." + digits,
        "92345712606695137.25",  // the digit-by-digit double sum is not the nearest double
    };
    for (const std::string& text : texts) {
        double d1 = -1, m1 = -1, s1 = -1, d2 = -1, m2 = -1, s2 = -1;
        const double value = parseDecimal(text);
        // Mirrors readPosition's rule for a zero value. None of the present texts reads as 0, so
        // the condition matters only when such a text is added.
        if (value != 0) splitDegreesMinutes(text, d2, m2, s2);
        EXPECT_EQ(readPosition(text, d1, m1, s1), value) << text;
        EXPECT_EQ(d1, d2) << text;
        EXPECT_EQ(m1, m2) << text;
        EXPECT_EQ(s1, s2) << text;
    }
}

// Leading space and one sign are accepted, and reading stops at the first other character. Values
// out of range stop at the nearest 32-bit limit: "2147483648" gives 2147483647.
TEST(ParseInteger, IsTheStandardConversionAndNeverOverflows) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"12", 12},   {"-7", -7},         {"+3", 3},         {" 42x", 42},
        {"", 0},      {"abc", 0},         {"007", 7},        {"99999999999999999999", 2147483647},
        {"-99999999999999999999", -2147483647 - 1},
        {"2147483647", 2147483647}, {"2147483648", 2147483647},  {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1}, {"123456789", 123456789}, {"1234567890", 1234567890},
        {"000000000000000000042", 42}, {"12 34", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(parseInteger(c.text), c.value) << c.text;
}

// A sign uses up one of a number's two characters, but leading space does not: "-12345" splits
// into -1, 23 and 45, and " 1 2 3" into 1, 2 and 3. In "12+3.5" the third number fails at the
// point, so the result is 2.
TEST(ScanTwoDigitTriple, ReadsLikeThePercentTwoDPattern) {
    const struct {
        const char* text;
        int found;
        int a, b, c;
    } cases[] = {
        {"123519", 3, 12, 35, 19},     {"123519.000", 3, 12, 35, 19},
        {"230394", 3, 23, 3, 94},      {"1235", 2, 12, 35, -1},
        {"", 0, -1, -1, -1},           {"1", 1, 1, -1, -1},
        {"12x519", 1, 12, -1, -1},     {" 1 2 3", 3, 1, 2, 3},
        {"12345", 3, 12, 34, 5},       {"1234567", 3, 12, 34, 56},
        {"-12345", 3, -1, 23, 45},     {"12-345", 3, 12, -3, 45},
        {"12+3.5", 2, 12, 3, -1},
    };
    for (const auto& c : cases) {
        // Entries past the returned count must still be -1 afterwards.
        int v[3] = {-1, -1, -1};
        EXPECT_EQ(scanTwoDigitTriple(c.text, v), c.found) << c.text;
        EXPECT_EQ(v[0], c.a) << c.text;
        EXPECT_EQ(v[1], c.b) << c.text;
        EXPECT_EQ(v[2], c.c) << c.text;
    }
}

}  // namespace
