// The simulator's settings protocol: what a port is told to be ("scenario rate=9600 burst"), and
// the control commands that tell it ("port COM3 replay:/x.nmea pace=rmc"). Plain C++ with no
// terminal or Linux calls: the simulator reads its command lines and arguments here and acts
// on what they say itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gpssim/scenario.h"

namespace gpssim {

inline constexpr int kPorts = 11;  // COM1 to COM11: what the programs scan

enum class Source { Silent, Scenario, Replay, Absent, Vanished };

// How a port's bytes go on the line. Paced, as a receiver sends them: a cycle at the top of each
// second (or when a replay's pace says), each byte at its line time, ten bits at the bit rate,
// so a program sees every sentence arrive byte by byte, mid-cycle. Burst: the same cycles, each
// handed to the pty whole at once, for tests that want a whole cycle to be there at once. Fast:
// cycles back to back at the line's pace, so the line never rests. Flood: back to back as fast
// as the pty drains.
enum class Flow { Paced, Burst, Fast, Flood };

// A replay's pace from the times of its RMC sentences (see Settings::pace).
inline constexpr double kPaceRmc = -1;

struct Settings {
    Source source = Source::Silent;
    std::string replayPath;
    long rate = 4800;
    Route route = Route::Taipei;  // a scenario's: "scenario" or "globe"
    Flow flow = Flow::Paced;
    bool backToBack() const { return flow == Flow::Fast || flow == Flow::Flood; }
    bool atLineSpeed() const { return flow == Flow::Paced || flow == Flow::Fast; }
    std::uint32_t seed = 1;
    std::int64_t start = 0;  // 0: now
    std::int64_t clock = 0;  // scenario time of the first cycle; 0: the start
    long queueLimit = 0;     // the program's driver queue: bytes beyond it are lost; 0: none
    bool stamps = false;     // record when each RMC went on the line
    // A replay's pace: 0 one cycle at the top of every second; kPaceRmc the recorded pace, from
    // the times of the RMC sentences; else cycles a second.
    double pace = 0;
};

const char* sourceName(Source s);
// A scenario names its route: the globe drive is a source of its own to the commands.
const char* sourceName(const Settings& s);
const char* flowName(Flow f);

// Port names as the programs write them: "COM2" or "COM2:", any case; 0 for anything else.
int parsePort(const std::string& word);

// The words of a line, split at white space (separator ' ') or at one separator character.
std::vector<std::string> splitWords(const std::string& line, char separator);

// "scenario", "globe", "replay:<path>", "silent", "absent", then options "rate=N", "paced",
// "burst", "fast", "flood" (the last of these four wins), "seed=N", "start=<ISO time>", ...;
// applied over base. On failure *error says why.
bool parseSettings(const std::vector<std::string>& words, Settings base, Settings* out, std::string* error);

// One line of the control channel, read (see README.md, "Control commands").
struct Command {
    enum class Verb { Ping, StopAll, ClearRxAll, Port, ClearRx, Vanish, Hold, Release, Status, Feed };
    Verb verb = Verb::Ping;
    int port = 0;       // 1 to kPorts for the verbs of one port
    Settings settings;  // Port: the settings over the simulator's defaults
    std::string bytes;  // Feed: the bytes the hex words give
};

// Reads a command line; on failure *error holds the answer's text after "error ".
bool parseCommand(const std::string& line, const Settings& defaults, Command* out, std::string* error);

}  // namespace gpssim
