#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "serial/line_assembler.h"

namespace {

// Drives the reader loop over a byte stream the way the reader thread drives it over the
// device: one byte per read, a stop once the stream has run out (or earlier on request).
struct Stream {
    explicit Stream(std::string b) : bytes(std::move(b)) {}
    std::string bytes;
    std::size_t next = 0;
    std::size_t stopAfterReads = std::string::npos;  // reads after which the port is closed
    std::size_t reads = 0;
    std::vector<std::string> lines;
    std::vector<bool> followedByNul;

    void run() {
        LineAssembler line;
        runLineLoop(
            line,
            [this](char& byte) {
                ++reads;
                if (next >= bytes.size()) return false;
                byte = bytes[next++];
                return true;
            },
            [this] { return reads >= stopAfterReads || idle(); },
            [this, &line](const char* text, int length) {
                lines.emplace_back(text, static_cast<std::size_t>(length));
                followedByNul.push_back(text == line.text && text[length] == 0);
            });
    }
    // Once the bytes have run out, the closing port's stop is seen after the next empty read.
    bool idle() const { return next >= bytes.size() && reads > bytes.size(); }
};

TEST(LineLoop, CarriageReturnLineFeedGivesOneLineEndingInTheCarriageReturn) {
    Stream s{"$GPGGA,1*00\r\n$GPRMC,2*00\r\n"};
    s.run();
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0], "$GPGGA,1*00\r");
    EXPECT_EQ(s.lines[1], "$GPRMC,2*00\r");
    EXPECT_TRUE(s.followedByNul[0]);
}

TEST(LineLoop, LineFeedAloneEndsALineToo) {
    Stream s{"$A\n$B\r"};
    s.run();
    EXPECT_EQ(s.lines, (std::vector<std::string>{"$A\n", "$B\r"}));
}

TEST(LineLoop, SixHundredBytesWithoutLineEndGiveA513ByteLineAndARestThatIsDropped) {
    std::string bytes = "$" + std::string(599, 'x');
    Stream s{bytes};
    s.run();
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0].size(), 513u);
    EXPECT_EQ(s.lines[0], bytes.substr(0, 513));
    EXPECT_TRUE(s.followedByNul[0]);
}

TEST(LineLoop, RestOfAnOverLongLineIsDeliveredWhenItStartsWithDollar) {
    std::string bytes = "$" + std::string(512, 'x') + "$GPGSA,rest\r";
    Stream s{bytes};
    s.run();
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0].size(), 513u);
    EXPECT_EQ(s.lines[1], "$GPGSA,rest\r");
}

TEST(LineLoop, TextNotStartingWithDollarIsNeverDelivered) {
    std::string binary("\xA0\xA2\x00\x18\x02\r\n", 7);
    Stream s{binary + "GPGGA,no dollar\r\n" + " $GPGGA,space first\r\n" + "$GPGGA,ok\r\n"};
    s.run();
    EXPECT_EQ(s.lines, (std::vector<std::string>{"$GPGGA,ok\r"}));
}

TEST(LineLoop, StopInTheMiddleOfALineDropsThePartialLine) {
    Stream s{"$GPGGA,first\r$GPGGA,second\r"};
    s.stopAfterReads = 20;  // inside the second sentence
    s.run();
    EXPECT_EQ(s.lines, (std::vector<std::string>{"$GPGGA,first\r"}));
    EXPECT_EQ(s.reads, 20u);
}

TEST(LineLoop, StopRequestedBeforeTheFirstReadReadsNothing) {
    Stream s{"$GPGGA,1\r"};
    s.stopAfterReads = 0;
    s.run();
    EXPECT_TRUE(s.lines.empty());
    EXPECT_EQ(s.reads, 0u);
}

TEST(LineLoop, ReadsThatBringNoByteStoreNothing) {
    // Empty reads in the middle of a line (time-outs) neither end nor break it.
    LineAssembler line;
    std::string bytes = "$GP\r";
    std::size_t next = 0;
    int reads = 0;
    std::vector<std::string> lines;
    runLineLoop(
        line,
        [&](char& byte) {
            ++reads;
            if (reads % 3 != 0 || next >= bytes.size()) return false;
            byte = bytes[next++];
            return true;
        },
        [&] { return reads > 40; },
        [&](const char* text, int length) { lines.emplace_back(text, length); });
    EXPECT_EQ(lines, (std::vector<std::string>{"$GP\r"}));
}

TEST(LineAssembler, BeginZeroesTheWholeBuffer) {
    LineAssembler line;
    std::memset(line.text, 'x', sizeof line.text);
    line.length = 7;
    line.begin();
    EXPECT_EQ(line.length, 0);
    for (char c : line.text) ASSERT_EQ(c, 0);
}

}  // namespace
