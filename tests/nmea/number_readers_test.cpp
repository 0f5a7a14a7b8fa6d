#include <gtest/gtest.h>

#include <string>

#include "nmea/number_readers.h"

namespace {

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

TEST(ParseDecimal, BuildsTheFractionDigitByDigit) {
    // 12.34 is the floating sum 12 + 3*0.1 + 4*0.1*0.1, not the library's nearest double.
    double expected = 12.0 + 3 * 0.1 + 4 * 0.1 * 0.1;
    EXPECT_EQ(parseDecimal("12.34"), expected);
}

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
    EXPECT_NEAR(d, 1111111111111111111.0, 1e4);  // nineteen ones
    EXPECT_NEAR(s, 33.3333333333, 1e-6);
}

TEST(ParseInteger, IsTheStandardConversionAndNeverOverflows) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"12", 12},   {"-7", -7},         {"+3", 3},         {" 42x", 42},
        {"", 0},      {"abc", 0},         {"007", 7},        {"99999999999999999999", 2147483647},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(parseInteger(c.text), c.value) << c.text;
}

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
    };
    for (const auto& c : cases) {
        int v[3] = {-1, -1, -1};
        EXPECT_EQ(scanTwoDigitTriple(c.text, v), c.found) << c.text;
        EXPECT_EQ(v[0], c.a) << c.text;
        EXPECT_EQ(v[1], c.b) << c.text;
        EXPECT_EQ(v[2], c.c) << c.text;
    }
}

}  // namespace
