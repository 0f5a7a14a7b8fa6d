// The simulator's settings protocol, read from the command lines a test or script sends: what
// each valid line asks for, and the answer each invalid one gets.
#include "tools/gpssim/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using gpssim::Command;
using gpssim::Flow;
using gpssim::Route;
using gpssim::Settings;
using gpssim::Source;
using Verb = Command::Verb;

constexpr std::int64_t k0800 = 1797840000;  // 2026-12-21T08:00:00Z
constexpr std::uint32_t kDefaultSeed = 7;   // the simulator's --seed, carried into every port

// What a port's settings come to; fields the line does not set keep their defaults (4800 bit/s,
// paced, the simulator's seed and start, no queue limit, no stamps, a cycle a second).
struct ExpectedSettings {
    // It has no default, and the rows fill this struct by position, so a row that sets a late
    // field must spell out all before it: pace takes ten values ahead of it. Adding or reordering
    // fields shifts what the rows in kValid mean.
    Source source;
    // "globe" is no source of its own: it is expected as Source::Scenario with Route::Globe.
    Route route = Route::Taipei;
    // The path as the parser leaves it, not as typed: Z:\work\data\a.log is expected as
    // /work/data/a.log.
    const char* replayPath = "";
    long rate = 4800;
    Flow flow = Flow::Paced;
    std::uint32_t seed = kDefaultSeed;
    std::int64_t start = 0;
    // In seconds like start, and 0 when the line names none; clock=2026-12-21T08:01:00Z gives
    // k0800 + 60.
    std::int64_t clock = 0;
    long queueLimit = 0;
    bool stamps = false;
    // 0 means that no pace was given; a line cannot ask for it, since pace=0 is refused.
    double pace = 0;
};

struct ValidLine {
    const char* line;
    Verb verb;
    // 0 for commands that name no port, which is no valid port number; compared for every verb.
    int port;
    ExpectedSettings settings = {Source::Silent};  // checked for Verb::Port only
    // A C string ends at its first NUL, so a row cannot expect a 00 byte.
    const char* bytes = "";                        // checked for Verb::Feed only
};

// The rows also pin what the parser tolerates: lower-case port names, a trailing colon, a line
// end. Fed hex may mix case and be grouped freely: "2447 50 0d0A" is 24 47 50 0D 0A. Of several
// flow words the last one counts, so "flood burst" is Burst.
const ValidLine kValid[] = {
    {"ping", Verb::Ping, 0},
    {"stop-all", Verb::StopAll, 0},
    {"clear-rx all", Verb::ClearRxAll, 0},
    {"clear-rx COM3", Verb::ClearRx, 3},
    {"vanish com11:", Verb::Vanish, 11},
    {"hold COM2", Verb::Hold, 2},
    {"release COM2:", Verb::Release, 2},
    {"status COM1\r\n", Verb::Status, 1},
    {"feed COM4 2447 50 0d0A", Verb::Feed, 4, {Source::Silent}, "$GP\r\n"},
    {"port COM2 scenario rate=9600", Verb::Port, 2, {Source::Scenario, Route::Taipei, "", 9600}},
    {"port COM2 globe burst", Verb::Port, 2, {Source::Scenario, Route::Globe, "", 4800, Flow::Burst}},
    {"port COM5 replay:Z:\\work\\data\\a.log pace=rmc fast", Verb::Port, 5,
     {Source::Replay, Route::Taipei, "/work/data/a.log", 4800, Flow::Fast, kDefaultSeed, 0, 0, 0, false,
      gpssim::kPaceRmc}},
    {"port COM5 replay:/x.log pace=2.5 flood burst", Verb::Port, 5,
     {Source::Replay, Route::Taipei, "/x.log", 4800, Flow::Burst, kDefaultSeed, 0, 0, 0, false, 2.5}},
    {"port COM6 silent queue=256 stamps", Verb::Port, 6,
     {Source::Silent, Route::Taipei, "", 4800, Flow::Paced, kDefaultSeed, 0, 0, 256, true}},
    {"port COM7 scenario seed=42 start=2026-12-21T08:00:00Z clock=2026-12-21T08:01:00Z", Verb::Port, 7,
     {Source::Scenario, Route::Taipei, "", 4800, Flow::Paced, 42, k0800, k0800 + 60}},
    {"port COM8 absent rate=115200 flood", Verb::Port, 8,
     {Source::Absent, Route::Taipei, "", 115200, Flow::Flood}},
};

TEST(SettingsProtocol, ValidLinesSayWhatTheyAsk) {
    Settings defaults;
    // Rows without seed= must come back with this value, and the row with seed=42 shows that the
    // line overrides it.
    defaults.seed = kDefaultSeed;
    for (const ValidLine& c : kValid) {
        SCOPED_TRACE(c.line);
        Command got;
        std::string error;
        // A refused line ends the whole test here, because the fields of its Command would mean
        // nothing; later rows then go unchecked.
        ASSERT_TRUE(gpssim::parseCommand(c.line, defaults, &got, &error)) << error;
        EXPECT_EQ(got.verb, c.verb);
        EXPECT_EQ(got.port, c.port);
        if (c.verb == Verb::Feed) {
            EXPECT_EQ(got.bytes, c.bytes);
        }
        if (c.verb != Verb::Port) continue;
        const Settings& s = got.settings;
        const ExpectedSettings& want = c.settings;
        EXPECT_EQ(s.source, want.source);
        EXPECT_EQ(s.route, want.route);
        EXPECT_EQ(s.replayPath, want.replayPath);
        EXPECT_EQ(s.rate, want.rate);
        EXPECT_EQ(s.flow, want.flow);
        EXPECT_EQ(s.seed, want.seed);
        EXPECT_EQ(s.start, want.start);
        EXPECT_EQ(s.clock, want.clock);
        EXPECT_EQ(s.queueLimit, want.queueLimit);
        EXPECT_EQ(s.stamps, want.stamps);
        EXPECT_EQ(s.pace, want.pace);
    }
}

struct InvalidLine {
    const char* line;
    const char* error;  // the answer after "error "
};

// A known verb with a word too many, "vanish COM2 now", is answered as an unknown command.
// "replay:" without a path is an unknown source. "+5" is bad hex, although common number parsers
// accept a sign.
const InvalidLine kInvalid[] = {
    {"", "empty command"},
    {" \t\r\n", "empty command"},
    {"port", "expected a port COM1 to COM11"},
    {"clear-rx", "expected a port COM1 to COM11"},
    {"port COM12 scenario", "expected a port COM1 to COM11"},
    {"port COM0 scenario", "expected a port COM1 to COM11"},
    {"status LPT1", "expected a port COM1 to COM11"},
    {"status COM1x", "expected a port COM1 to COM11"},
    {"port COM2", "no source"},
    {"port COM2 gps", "unknown source gps"},
    {"port COM2 replay:", "unknown source replay:"},
    {"port COM2 scenario rate=0", "bad rate=0"},
    {"port COM2 scenario rate=96k", "bad rate=96k"},
    {"port COM2 replay:/x.log pace=0", "bad pace=0"},
    {"port COM2 replay:/x.log pace=101", "bad pace=101"},
    {"port COM2 scenario queue=-1", "bad queue=-1"},
    {"port COM2 scenario seed=x", "bad seed=x"},
    {"port COM2 scenario start=2026-13-01T00:00:00Z", "bad start=2026-13-01T00:00:00Z"},
    {"port COM2 scenario clock=yesterday", "bad clock=yesterday"},
    {"port COM2 scenario turbo", "unknown option turbo"},
    {"feed COM2 247", "odd number of hex digits"},
    {"feed COM2 2G", "bad hex 2G"},
    {"feed COM2 +5", "bad hex +5"},
    {"vanish COM2 now", "unknown command vanish"},
    {"reboot COM2", "unknown command reboot"},
};

TEST(SettingsProtocol, InvalidLinesAreRefusedSayingWhy) {
    const Settings defaults;
    for (const InvalidLine& c : kInvalid) {
        SCOPED_TRACE(c.line);
        Command got;
        std::string error;
        // Unlike the valid lines, a failure here lets the remaining rows run.
        EXPECT_FALSE(gpssim::parseCommand(c.line, defaults, &got, &error));
        // The whole text must match, including the echoed option, so rewording an answer in the
        // parser means changing its rows too.
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
