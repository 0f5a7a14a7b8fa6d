/*
 * Checks how receiver commands are built up in a fixed buffer: appendByte adds one character,
 * appendString adds a text and, on request, two hex checksum digits. Calls add to what is already
 * there, so the tests clear the composer before building a text they compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "serial/command_composer.h"

namespace {

std::string contents(const CommandComposer& c) {
    return std::string(c.buffer, c.length);
}

struct ChecksumCase {
    const char* text;
    const char* digits;
};

class CommandChecksum : public ::testing::TestWithParam<ChecksumCase> {};

// The checksum is the XOR of the characters between the dollar and the first star: for
// "$GPGGA,A*B" that is GPGGA,A, giving 3B, and the digits still go at the very end, after the B.
TEST_P(CommandChecksum, AppendsTheTextAndItsTwoUpperCaseDigits) {
    CommandComposer c;
    c.clear();
    EXPECT_EQ(c.appendString(GetParam().text, 1), 0);
    EXPECT_EQ(contents(c), std::string(GetParam().text) + GetParam().digits);
}

// The receiver commands the setup panel sends, and the edge of an empty body.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandChecksum,
    ::testing::Values(ChecksumCase{"$PSRF107,0,1000,1000*", "3D"}, ChecksumCase{"$PSRF108,01*", "03"},
                      ChecksumCase{"$PSRF108,00*", "02"}, ChecksumCase{"$*", "00"},
                      ChecksumCase{"$PSRF104,0,0,0,96000,237759,922,12,4*", "2E"},
                      ChecksumCase{"$GPGGA,A*B", "3B"}));

TEST(CommandComposer, FramedSbasCommandIsEighteenBytesWithChecksum02) {
    CommandComposer c;
    c.clear();
    c.appendByte('\r');
    c.appendByte('\n');
    c.appendString("$PSRF108,00*", 1);
    c.appendByte('\r');
    c.appendByte('\n');
    // 2 + 12 + 2 checksum digits + 2 = 18.
    EXPECT_EQ(c.length, 18u);
    EXPECT_EQ(contents(c), "\r\n$PSRF108,00*02\r\n");
}

TEST(CommandComposer, ChecksumOnlyForTextsStartingWithDollarAndOnlyWithTheFlag) {
    CommandComposer c;
    c.clear();
    c.appendString("PSRF108,01*", 1);
    EXPECT_EQ(contents(c), "PSRF108,01*");
    c.clear();
    c.appendString("$PSRF108,01*", 0);
    EXPECT_EQ(contents(c), "$PSRF108,01*");
}

TEST(CommandComposer, ChecksumCoversOnlyTheTextOfItsOwnCall) {
    CommandComposer c;
    c.clear();
    c.appendString("$PSRF", 0);
    c.appendString("$PSRF108,01*", 1);
    // XOR over PSRF108,01 alone gives 03; running on from the first dollar through the whole
    // buffer would give 30.
    EXPECT_EQ(contents(c), "$PSRF$PSRF108,01*03");
}

TEST(CommandComposer, StopsAt1023BytesAndStillReportsSuccess) {
    CommandComposer c;
    c.clear();
    for (int i = 0; i < 1023; ++i) ASSERT_EQ(c.appendByte('a'), 1);
    EXPECT_EQ(c.length, 1023u);
    // With the buffer full the byte is dropped and the result is 1 all the same; only the
    // unchanged length shows it. Byte 1023 stays zero.
    EXPECT_EQ(c.appendByte('b'), 1);
    EXPECT_EQ(c.length, 1023u);
    EXPECT_EQ(c.buffer[1022], 'a');
    EXPECT_EQ(c.buffer[1023], 0);
}

TEST(CommandComposer, ChecksumDigitsThatNoLongerFitAreDropped) {
    CommandComposer c;
    c.clear();
    for (int i = 0; i < 1010; ++i) c.appendByte(' ');
    c.appendString("$PSRF108,01*", 1);  // 12 characters: one digit still fits
    EXPECT_EQ(c.length, 1023u);
    // 1010 + 12 = 1022 leaves one place below the limit of 1023, so the 0 of 03 is kept and the 3
    // dropped.
    EXPECT_EQ(contents(c).substr(1010), "$PSRF108,01*0");
}

TEST(CommandComposer, ClearZeroesEveryByte) {
    CommandComposer c;
    for (int i = 0; i < 1100; ++i) c.appendByte('z');
    c.clear();
    EXPECT_EQ(c.length, 0u);
    for (char b : c.buffer) ASSERT_EQ(b, 0);
}

TEST(CommandComposer, HexDigitsAreUpperCase) {
    EXPECT_EQ(upperHexDigit(0), '0');
    EXPECT_EQ(upperHexDigit(9), '9');
    EXPECT_EQ(upperHexDigit(10), 'A');
    EXPECT_EQ(upperHexDigit(15), 'F');
}

}  // namespace
