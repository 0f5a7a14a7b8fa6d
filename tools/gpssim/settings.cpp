/*
 * Turns text into port settings and control commands, and turns enum values back into the words
 * used for logging and status. A command line passes through splitWords to parseCommand, which
 * checks the port with parsePort and hands the remaining words to parseSettings for "port" or to
 * hexBytes for "feed". parseSettings and parseCommand build their result in a local copy and write
 * *out only on success, so after a failure the caller's object is unchanged and *error holds the
 * reason. No state is kept between calls.
 */
#include "tools/gpssim/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "tools/gpssim/civil_time.h"

namespace gpssim {

namespace {

// Tests hand over Windows paths of the bed's drive (Z:\work\...); the simulator wants Unix ones.
std::string unixPath(std::string path) {
    // "Z:\work\a.nmea" becomes "/work/a.nmea". Another drive letter stays in place, though its
    // backslashes are still turned.
    if (path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':') path.erase(0, 2);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "4F2A..." to its bytes; on failure *error says why.
bool hexBytes(const std::string& hex, std::string* bytes, std::string* error) {
    // An even length keeps hex[i + 1] inside the string below. An empty string passes and gives no
    // bytes.
    if (hex.size() % 2 != 0) {
        *error = "odd number of hex digits";
        return false;
    }
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        char* end = nullptr;
        long v = std::strtol(pair, &end, 16);
        // strtol alone would take "+5" or " 5" as a number, so the first character must itself be
        // a hex digit. A bad second character, as in "5G", shows up as *end not being the
        // terminator.
        if (*end || !std::isxdigit(static_cast<unsigned char>(pair[0]))) {
            *error = "bad hex " + std::string(pair);
            return false;
        }
        // Bytes before a bad pair are already appended when the function fails; parseCommand
        // collects them in its local Command, which it then drops.
        bytes->push_back(static_cast<char>(v));
    }
    return true;
}

}  // namespace

const char* sourceName(Source s) {
    switch (s) {
        case Source::Silent: return "silent";
        case Source::Scenario: return "scenario";
        case Source::Replay: return "replay";
        case Source::Absent: return "absent";
        case Source::Vanished: return "vanished";
    }
    // Reached only by a value outside the enumerators. Without a default label, a compiler can
    // warn when a new enumerator has no case.
    return "?";
}

const char* sourceName(const Settings& s) {
    // The route counts only for a scenario: parseSettings leaves the base's route in place for
    // other sources, so a silent port may still carry Globe.
    if (s.source == Source::Scenario && s.route == Route::Globe) return "globe";
    return sourceName(s.source);
}

const char* flowName(Flow f) {
    switch (f) {
        case Flow::Paced: return "paced";
        case Flow::Burst: return "burst";
        case Flow::Fast: return "fast";
        case Flow::Flood: return "flood";
    }
    return "?";
}

int parsePort(const std::string& word) {
    auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    // The length test comes first, so the three letters can be indexed and at least one character
    // follows them.
    if (word.size() < 4 || upper(word[0]) != 'C' || upper(word[1]) != 'O' || upper(word[2]) != 'M') return 0;
    std::string digits = word.substr(3);
    if (!digits.empty() && digits.back() == ':') digits.pop_back();
    // Two digits at most keeps atoi far from overflow. "COM03" gives 3, "COM003" and "COM:" give
    // 0.
    if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), isDigit)) return 0;
    int n = std::atoi(digits.c_str());
    return n >= 1 && n <= kPorts ? n : 0;
}

std::vector<std::string> splitWords(const std::string& line, char separator) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        // The blank separator also covers tabs and line ends, so a command file that ends in a
        // newline yields no extra word.
        bool space = separator == ' ' ? (c == ' ' || c == '\t' || c == '\r' || c == '\n') : c == separator;
        if (space) {
            // Runs of separators give no empty words: "a,,b" split at ',' is two words.
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool parseSettings(const std::vector<std::string>& words, Settings base, Settings* out, std::string* error) {
    if (words.empty()) {
        *error = "no source";
        return false;
    }
    const std::string& src = words[0];
    // These fields start afresh for each command; rate, seed, start and route carry over from base
    // unless a word sets them. With a base rate of 9600, "scenario burst" runs at 9600.
    base.replayPath.clear();
    base.flow = Flow::Paced;
    base.clock = 0;
    base.queueLimit = 0;
    base.stamps = false;
    base.pace = 0;
    if (src == "scenario" || src == "globe") {
        base.source = Source::Scenario;
        base.route = src == "globe" ? Route::Globe : Route::Taipei;
    } else if (src.compare(0, 7, "replay:") == 0 && src.size() > 7) {
        base.source = Source::Replay;
        // A bare "replay:" without a path does not get here; it ends as an unknown source.
        base.replayPath = unixPath(src.substr(7));
    } else if (src == "silent") {
        base.source = Source::Silent;
    } else if (src == "absent") {
        base.source = Source::Absent;
    } else {
        *error = "unknown source " + src;
        return false;
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        char* end = nullptr;
        if (w == "paced") {
            base.flow = Flow::Paced;
        } else if (w == "burst") {
            base.flow = Flow::Burst;
        } else if (w == "fast") {
            base.flow = Flow::Fast;
        } else if (w == "flood") {
            base.flow = Flow::Flood;
        } else if (w.compare(0, 5, "rate=") == 0) {
            base.rate = std::strtol(w.c_str() + 5, &end, 10);
            // "rate=" without digits parses as 0 and fails the range test; "rate=96x" fails
            // because *end is 'x'.
            if (*end || base.rate <= 0) {
                *error = "bad " + w;
                return false;
            }
        } else if (w == "pace=rmc") {
            // Tested before the numeric form, which would refuse "rmc". The marker is negative, so
            // no accepted number can collide with it.
            base.pace = kPaceRmc;
        } else if (w.compare(0, 5, "pace=") == 0) {
            base.pace = std::strtod(w.c_str() + 5, &end);
            // Written as a negated range so that "pace=nan" is refused too: each comparison with
            // NaN is false.
            if (*end || !(base.pace > 0 && base.pace <= 100)) {
                *error = "bad " + w;
                return false;
            }
        } else if (w == "stamps") {
            base.stamps = true;
        } else if (w.compare(0, 6, "queue=") == 0) {
            base.queueLimit = std::strtol(w.c_str() + 6, &end, 10);
            if (*end || base.queueLimit <= 0) {
                *error = "bad " + w;
                return false;
            }
        } else if (w.compare(0, 5, "seed=") == 0) {
            base.seed = static_cast<std::uint32_t>(std::strtoul(w.c_str() + 5, &end, 10));
            if (*end) {
                *error = "bad " + w;
                return false;
            }
        } else if (w.compare(0, 6, "start=") == 0) {
            if (!parseIsoUtc(w.c_str() + 6, &base.start)) {
                *error = "bad " + w;
                return false;
            }
        } else if (w.compare(0, 6, "clock=") == 0) {
            if (!parseIsoUtc(w.c_str() + 6, &base.clock)) {
                *error = "bad " + w;
                return false;
            }
        } else {
            *error = "unknown option " + w;
            return false;
        }
    }
    *out = base;
    return true;
}

bool parseCommand(const std::string& line, const Settings& defaults, Command* out, std::string* error) {
    using Verb = Command::Verb;
    std::vector<std::string> words = splitWords(line, ' ');
    if (words.empty()) {
        *error = "empty command";
        return false;
    }
    Command c;
    const std::string& verb = words[0];
    if (verb == "ping" || verb == "stop-all") {
        c.verb = verb == "ping" ? Verb::Ping : Verb::StopAll;
        *out = c;
        return true;
    }
    // Has to come before the port check, because "all" is no port name. "clear-rx COM3" goes on to
    // the branches below.
    if (verb == "clear-rx" && words.size() == 2 && words[1] == "all") {
        c.verb = Verb::ClearRxAll;
        *out = c;
        return true;
    }
    // The port is checked before the verb, so an unknown verb without a port gets the port error.
    c.port = words.size() >= 2 ? parsePort(words[1]) : 0;
    if (c.port == 0) {
        *error = "expected a port COM1 to COM" + std::to_string(kPorts);
        return false;
    }
    // Of the verbs of one port, all but port and feed take the port alone.
    const bool portAlone = words.size() == 2;
    // A verb that takes the port alone but has more words matches no branch: "hold COM3 now" ends
    // as "unknown command hold".
    if (verb == "port") {
        c.verb = Verb::Port;
        // A nonzero port proves there are at least two words, so begin() + 2 is valid. With
        // nothing after the port, parseSettings answers "no source".
        std::vector<std::string> rest(words.begin() + 2, words.end());
        if (!parseSettings(rest, defaults, &c.settings, error)) return false;
    } else if (verb == "feed") {
        c.verb = Verb::Feed;
        std::string hex;
        // The words are joined before decoding, so blanks may fall anywhere: "4F 2A" and "4 F2A"
        // give the same two bytes.
        for (std::size_t i = 2; i < words.size(); ++i) hex += words[i];
        if (!hexBytes(hex, &c.bytes, error)) return false;
    } else if (verb == "clear-rx" && portAlone) {
        c.verb = Verb::ClearRx;
    } else if (verb == "vanish" && portAlone) {
        c.verb = Verb::Vanish;
    } else if (verb == "hold" && portAlone) {
        c.verb = Verb::Hold;
    } else if (verb == "release" && portAlone) {
        c.verb = Verb::Release;
    } else if (verb == "status" && portAlone) {
        c.verb = Verb::Status;
    } else {
        *error = "unknown command " + verb;
        return false;
    }
    *out = std::move(c);
    return true;
}

}  // namespace gpssim
