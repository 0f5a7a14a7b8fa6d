/*
 * Feeds NMEA sentences one by one through a decoder and the announcement rule, and checks whether
 * each would be logged and whether the callback would be told. PortRules keeps one decoder and one
 * fix across calls, so the answer for a sentence can depend on those before it, and each test
 * starts with a fresh PortRules. kPocketPc picks the expectations at compile time, since the two
 * programs announce differently.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/variant.h"
#include "serial/announce_rule.h"
#include "tests/nmea/sentence_fixtures.h"

namespace {

// What the NMEA port does with each line: decode, and when decoded, log and maybe announce.
struct Outcome {
    bool logged;
    bool announced;
    bool operator==(const Outcome& o) const {
        return logged == o.logged && announced == o.announced;
    }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "{logged " << o.logged << ", announced " << o.announced << "}";
}

struct PortRules {
    NmeaDecoder decoder;
    GpsFix fix{};
    bool callbackInstalled = true;
    Outcome line(const std::string& text) {
        // An undecoded sentence returns before takeAnnouncement is reached, so it can't use up a
        // pending announcement.
        if (!decoder.decode(text.data(), static_cast<int>(text.size()), &fix)) return {false, false};
        return {true, takeAnnouncement(decoder, callbackInstalled)};
    }
};

const std::string kGga = framed("GPGGA,041234.000,2503.0000,N,12131.0000,E,1,08,0.9,45.0,M,15.0,M,,");
const std::string kGsa = framed("GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1");
// Parts 1 and 2 of one report: part 1 alone gives {false, false}, and part 2 completes the set and
// counts as decoded.
const std::string kGsv1 = framed("GPGSV,2,1,08,04,40,083,46,05,17,308,41,09,07,344,39,12,39,201,44");
const std::string kGsv2 = framed("GPGSV,2,2,08,14,21,050,40,17,61,250,47,22,55,130,45,30,11,160,38");
const std::string kRmc = framed("GPRMC,041234.000,A,2503.0000,N,12131.0000,E,0.5,87.0,150324,,");

TEST(AnnounceRule, CycleOrderGivesTheProgramsOwnAnnouncements) {
    PortRules port;
    std::vector<Outcome> got;
    for (const std::string* s : {&kGga, &kGsa, &kGsv1, &kGsv2, &kRmc, &kGga, &kGsa})
        got.push_back(port.line(*s));
    std::vector<Outcome> expected;
    if constexpr (kPocketPc) {
        // The first GGA is announced and the GSA after it isn't; once the GSV set is complete,
        // each later sentence here is announced, the second GSA included.
        expected = {{true, true}, {true, false}, {false, false}, {true, true},
                    {true, true}, {true, true},  {true, true}};
    } else {
        expected = {{true, false}, {true, false}, {false, false}, {true, false},
                    {true, true},  {true, false}, {true, false}};
    }
    EXPECT_EQ(got, expected);
}

TEST(AnnounceRule, PocketPcReceiverWithoutGsvIsAnnouncedOnceAndItsRmcNeverDecoded) {
    if constexpr (!kPocketPc) GTEST_SKIP() << "the Pocket PC program's rule";
    PortRules port;
    std::vector<Outcome> got;
    for (int cycle = 0; cycle < 3; ++cycle)
        for (const std::string* s : {&kGga, &kGsa, &kRmc}) got.push_back(port.line(*s));
    // Three cycles of three sentences: index 0 is the first GGA, and 2, 5 and 8 are the RMCs,
    // which don't decode with no GSV set heard.
    std::vector<Outcome> expected(9, Outcome{true, false});
    expected[0].announced = true;
    expected[2] = expected[5] = expected[8] = Outcome{false, false};
    EXPECT_EQ(got, expected);
}

TEST(AnnounceRule, WithoutCallbackNothingIsAnnouncedAndTheFirstReportStaysPending) {
    PortRules port;
    port.callbackInstalled = false;
    EXPECT_EQ(port.line(kGga), (Outcome{true, false}));
    port.callbackInstalled = true;
    // Pocket PC: the first sentence heard with someone listening is announced.
    EXPECT_EQ(port.line(kGsa), (Outcome{true, kPocketPc}));
}

TEST(AnnounceRule, DesktopAnnouncesEveryDecodedRmc) {
    if constexpr (kPocketPc) GTEST_SKIP() << "the desktop program's rule";
    PortRules port;
    EXPECT_EQ(port.line(kRmc), (Outcome{true, true}));
    EXPECT_EQ(port.line(kRmc), (Outcome{true, true}));
    EXPECT_EQ(port.line(kGga), (Outcome{true, false}));
}

}  // namespace
