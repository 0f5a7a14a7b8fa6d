// orbisk-gpssim: simulated NMEA receivers on pseudo-terminals, one per COM port of a test bed.
// See README.md beside this file for the bed layout, the sources and the control commands.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tools/gpssim/checksum.h"
#include "tools/gpssim/command_mode.h"
#include "tools/gpssim/control.h"
#include "tools/gpssim/line_speed.h"
#include "tools/gpssim/scenario.h"
#include "tools/gpssim/settings.h"

namespace {

using namespace gpssim;

constexpr int kPollMs = 10;
constexpr std::size_t kQueueBytes = 64 * 1024;
constexpr std::size_t kFastLowWater = 1024;  // refill a fast stream below this much queued
constexpr long kWineFallbackRate = 38400;    // what Wine leaves on a pty for rates Linux lacks
constexpr double kFeedDrainSeconds = 10.0;

volatile sig_atomic_t stopSignal = 0;

void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logf(const char* format, ...) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::fprintf(stderr, "%lld.%03ld gpssim: ", static_cast<long long>(ts.tv_sec), ts.tv_nsec / 1000000);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// For the stamp records: the clock that Wine's QueryPerformanceCounter counts (in 100 ns
// units), so that a Windows program on the bed can tell how long ago a stamp was taken.
std::int64_t monotonicNanoseconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double nowSeconds() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

bool writeWholeFile(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok && ::rename(tmp.c_str(), path.c_str()) == 0;
}

// Points path at target by renaming a fresh link over it, so a program opening the port never
// finds the path missing halfway.
bool pointLink(const std::string& path, const std::string& target) {
    std::string tmp = path + ".new";
    ::unlink(tmp.c_str());
    if (::symlink(target.c_str(), tmp.c_str()) != 0) return false;
    return ::rename(tmp.c_str(), path.c_str()) == 0;
}







// An RMC on its way to the line, for the stamp records.
struct RmcMark {
    std::uint64_t begin, end;  // the cycle's bytes: from the cycle's first to the RMC's last
    bool dropped = false;      // some of them were lost to a full driver queue
    std::string text;          // the sentence up to its checksum
};


struct PendingFeed {
    std::uint64_t endOffset;
    std::string donePath;
    double deadline;
};

struct Port {
    int number = 0;
    Settings settings;
    int master = -1;
    int slave = -1;  // kept open so the master never sees a hang-up, and to read the termios
    std::string slavePath;
    int watch = -1;
    int openers = 0;  // opens of the slave by anyone but us, counted from inotify
    long lastSpeed = -2;
    int rx = -1;
    bool held = false;  // the program's output is held (flow control), see holdInput

    std::unique_ptr<gpssim::Scenario> scenario;
    double configuredAt = 0;
    std::int64_t scenarioClock = 0;
    std::int64_t fastUtc = 0;
    std::int64_t lastCycleSecond = 0;

    std::vector<std::string> replayLines;
    std::vector<std::size_t> replayCycleEnds;  // index one past each cycle's last line
    std::vector<double> replayCycleGaps;       // seconds from each cycle to the next, as recorded
    double nextCycleAt = 0;                    // the next cycle of a replay with pace=
    std::size_t replayNext = 0;
    std::size_t replayCycle = 0;

    char queue[kQueueBytes];
    std::size_t head = 0, tail = 0;
    std::uint64_t queuedTotal = 0, writtenTotal = 0;
    std::vector<PendingFeed> feeds;
    std::uint64_t droppedTotal = 0;  // bytes lost to the driver queue's limit
    std::uint64_t cycles = 0;        // cycles whose RMC has gone on the line
    std::uint64_t cycleBegin = 0;    // where the cycle now being queued began
    std::deque<RmcMark> marks;
    std::FILE* stampFile = nullptr;
    double budget = 0;  // bytes the line may still carry now, for a stream at line speed
    double budgetTime = 0;

    char command[128];  // the line the program is sending, for $PSRF104
    std::size_t commandLength = 0;
    int restarts = 0;

    std::size_t queued() const { return tail - head; }
    // Scenario time runs from its start at the second the port was configured.
    std::int64_t scenarioUtc(std::int64_t wallSecond) const {
        return scenarioClock + (wallSecond - static_cast<std::int64_t>(configuredAt));
    }
    bool live() const { return master >= 0; }
    bool listening() const {
        if (!live() || openers <= 0) return false;
        long want = gpssim::linuxHasRate(settings.rate) ? settings.rate : kWineFallbackRate;
        return lastSpeed == want;
    }
    bool enqueue(const char* data, std::size_t n) {
        if (head > 0 && tail + n > kQueueBytes) {
            std::memmove(queue, queue + head, tail - head);
            tail -= head;
            head = 0;
        }
        if (tail + n > kQueueBytes) return false;
        std::memcpy(queue + tail, data, n);
        tail += n;
        markRmcLines(data, n);
        queuedTotal += n;
        return true;
    }
    // Notes where each RMC in freshly queued bytes ends; a cycle ends with its RMC.
    void markRmcLines(const char* data, std::size_t n) {
        for (std::size_t i = 0; i < n;) {
            std::size_t end = i;
            while (end < n && data[end] != '\n') ++end;
            if (end < n) ++end;
            if (end - i > 6 && data[i] == '$' && std::memcmp(data + i + 3, "RMC", 3) == 0) {
                RmcMark m;
                m.begin = cycleBegin;
                m.end = queuedTotal + end;
                std::size_t textEnd = i;
                while (textEnd < end && data[textEnd] != '*' && data[textEnd] != '\r' && data[textEnd] != '\n') ++textEnd;
                m.text.assign(data + i, textEnd - i);
                marks.push_back(std::move(m));
                cycleBegin = queuedTotal + end;
            }
            i = end;
        }
    }
};

class Simulator {
public:
    Simulator(std::string bed, Settings defaults) : bed_(std::move(bed)), defaults_(defaults) {}
    bool setUp();
    void run();
    void tearDown();
    bool configure(int number, const Settings& s, std::string* error);

private:
    std::string portLink(int n) const { return bed_ + "/ports/com" + std::to_string(n); }
    std::string absentTarget() const { return bed_ + "/ports/absent.d"; }
    bool openPty(Port& p);
    void closePty(Port& p, const char* feedResult);
    void dropQueued(Port& p, const char* feedResult);
    void completeFeeds(Port& p, double now);
    void handleInotify();
    void readProgram(Port& p);
    void noticeCommandByte(Port& p, char c);
    void checkSpeed(Port& p);
    void generate(Port& p, double now);
    void queueReplayCycle(Port& p, bool send);
    void queueScenarioCycle(Port& p, std::int64_t utc);
    void flush(Port& p, double now);
    void stampLine(Port& p);
    bool holdInput(Port& p, bool hold);
    void pollControl(double now);
    std::string execute(const std::string& line, const std::string& donePath, bool* deferred);

    std::string bed_;
    Settings defaults_;
    Port ports_[kPorts + 1];  // 1-based
    int inotify_ = -1;
};

bool Simulator::setUp() {
    const std::string control = std::string("/") + gpssim::control::kFolder;
    for (const char* sub : {"", "/ports", "/ports/absent.d", "/rx", control.c_str(), "/stamps"})
        if (::mkdir((bed_ + sub).c_str(), 0755) != 0 && errno != EEXIST) {
            logf("cannot make %s%s: %s", bed_.c_str(), sub, std::strerror(errno));
            return false;
        }
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        logf("inotify: %s", std::strerror(errno));
        return false;
    }
    for (int n = 1; n <= kPorts; ++n) {
        Port& p = ports_[n];
        p.number = n;
        // Not "com2.bin": Windows reads COM1..COM9 with any extension as the device itself, so a
        // test under Wine opening that name would open the serial port instead.
        std::string rx = bed_ + "/rx/from-com" + std::to_string(n) + ".bin";
        p.rx = ::open(rx.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (p.rx < 0) {
            logf("cannot open %s: %s", rx.c_str(), std::strerror(errno));
            return false;
        }
        Settings silent = defaults_;
        silent.source = Source::Silent;
        std::string error;
        if (!configure(n, silent, &error)) {
            logf("COM%d: %s", n, error.c_str());
            return false;
        }
    }
    return true;
}

bool Simulator::openPty(Port& p) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0) ::close(master);
        return false;
    }
    const char* name = ptsname(master);
    int slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (slave < 0) {
        ::close(master);
        return false;
    }
    // A fresh pty echoes and edits lines; until the program sets the port up, that echo would
    // come back as if the program had sent it.
    struct termios t;
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    p.master = master;
    p.slave = slave;
    p.slavePath = name;
    // Watched only after our own open, so every event counts a program's open or close.
    p.watch = inotify_add_watch(inotify_, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    p.openers = 0;
    p.lastSpeed = gpssim::lineSpeed(slave);
    p.commandLength = 0;
    return true;
}

void Simulator::closePty(Port& p, const char* feedResult) {
    dropQueued(p, feedResult);
    if (p.watch >= 0) inotify_rm_watch(inotify_, p.watch);
    if (p.slave >= 0) ::close(p.slave);
    if (p.master >= 0) ::close(p.master);
    p.watch = p.slave = p.master = -1;
    p.openers = 0;
    p.held = false;
    p.slavePath.clear();
}

// A receiver that takes no input holds the line (flow control): output on the tty is stopped,
// so a program's write waits, or times out, with nothing sent. Its own stream keeps coming.
bool Simulator::holdInput(Port& p, bool hold) {
    if (!p.live() || tcflow(p.slave, hold ? TCOOFF : TCOON) != 0) return false;
    p.held = hold;
    logf("COM%d input %s", p.number, hold ? "held" : "released");
    return true;
}

void Simulator::dropQueued(Port& p, const char* feedResult) {
    p.writtenTotal += p.queued();
    p.head = p.tail = 0;
    p.marks.clear();  // never on the line, so never stamped
    p.cycleBegin = p.queuedTotal;
    for (const PendingFeed& f : p.feeds) writeWholeFile(f.donePath, feedResult);
    p.feeds.clear();
}

// The time of day of an RMC sentence in seconds ("$GPRMC,095255.810,V,..." is 35575.81), or -1.
double rmcSecondOfDay(const std::string& line) {
    if (line.size() < 14 || line[0] != '$' || line.compare(3, 4, "RMC,") != 0) return -1;
    const char* t = line.c_str() + 7;
    for (int i = 0; i < 6; ++i)
        if (t[i] < '0' || t[i] > '9') return -1;
    auto two = [](const char* d) { return (d[0] - '0') * 10 + (d[1] - '0'); };
    double seconds = two(t) * 3600 + two(t + 2) * 60 + two(t + 4);
    if (t[6] == '.') seconds += std::strtod(t + 6, nullptr);
    return seconds;
}

// Seconds from each cycle to the next by the recorded RMC times: a gap the recording shows
// (a receiver that skipped a second, a five-cycle-a-second one) is kept; a cycle without a
// time, a jump back (the loop to the start) or beyond a minute counts one second.
std::vector<double> recordedGaps(const std::vector<std::string>& lines, const std::vector<std::size_t>& ends) {
    std::vector<double> times;
    std::size_t first = 0;
    for (std::size_t end : ends) {
        double t = -1;
        for (std::size_t i = first; i < end && t < 0; ++i) t = rmcSecondOfDay(lines[i]);
        times.push_back(t);
        first = end;
    }
    std::vector<double> gaps(times.size(), 1.0);
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
        if (times[i] < 0 || times[i + 1] < 0) continue;
        double gap = times[i + 1] - times[i];
        if (gap < -43200) gap += 86400;  // past midnight
        if (gap > 0 && gap <= 60) gaps[i] = gap;
    }
    return gaps;
}

bool Simulator::configure(int n, const Settings& s, std::string* error) {
    Port& p = ports_[n];
    std::vector<std::string> lines;
    std::vector<std::size_t> ends;
    std::vector<double> gaps;
    if (s.source == Source::Replay) {
        std::FILE* f = std::fopen(s.replayPath.c_str(), "rb");
        if (!f) {
            *error = "cannot read " + s.replayPath;
            return false;
        }
        std::string line;
        auto take = [&] {
            if (!line.empty() && line[0] != '#') {
                lines.push_back(line);
                // A cycle ends with each RMC, as a receiver's second does.
                if (line.size() > 6 && line[0] == '$' && line.compare(3, 3, "RMC") == 0) ends.push_back(lines.size());
            }
            line.clear();
        };
        for (int c; (c = std::fgetc(f)) != EOF;) {
            line.push_back(static_cast<char>(c));
            if (c == '\n') take();
        }
        take();  // a last line without its line end is replayed as recorded
        std::fclose(f);
        if (lines.empty()) {
            *error = "no sentences in " + s.replayPath;
            return false;
        }
        if (ends.empty() || ends.back() != lines.size()) ends.push_back(lines.size());
        gaps = recordedGaps(lines, ends);
    }
    if (!p.live() && !openPty(p)) {
        *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    dropQueued(p, "ok dropped: port reconfigured");
    p.settings = s;
    p.configuredAt = nowSeconds();
    p.lastCycleSecond = static_cast<std::int64_t>(p.configuredAt);
    p.scenario.reset();
    if (s.source == Source::Scenario) {
        std::int64_t start = s.start ? s.start : static_cast<std::int64_t>(p.configuredAt);
        p.scenarioClock = s.clock ? s.clock : start;
        p.fastUtc = p.scenarioClock;
        p.scenario = std::make_unique<gpssim::Scenario>(s.seed, start, s.route);
    }
    p.replayLines.swap(lines);
    p.replayCycleEnds.swap(ends);
    p.replayCycleGaps.swap(gaps);
    p.replayNext = p.replayCycle = 0;
    p.nextCycleAt = p.configuredAt;
    p.restarts = 0;
    p.cycles = p.droppedTotal = 0;
    if (p.stampFile) std::fclose(p.stampFile);
    p.stampFile = nullptr;
    if (s.stamps) {
        // Not "com3.txt": under Wine that name is the serial device itself (see setUp).
        std::string path = bed_ + "/stamps/rmc-com" + std::to_string(n) + ".txt";
        p.stampFile = std::fopen(path.c_str(), "w");
        if (!p.stampFile) {
            *error = "cannot write " + path;
            return false;
        }
    }
    p.budget = 0;
    p.budgetTime = p.configuredAt;
    std::string target = s.source == Source::Absent ? absentTarget() : p.slavePath;
    if (!pointLink(portLink(n), target)) {
        *error = "cannot link " + portLink(n) + ": " + std::strerror(errno);
        return false;
    }
    logf("COM%d %s%s%s rate=%ld %s -> %s", n, sourceName(s), s.replayPath.empty() ? "" : ":",
         s.replayPath.c_str(), s.rate, flowName(s.flow), target.c_str());
    return true;
}

void Simulator::handleInotify() {
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n <= 0) return;
        for (char* at = buffer; at < buffer + n;) {
            auto* ev = reinterpret_cast<struct inotify_event*>(at);
            at += sizeof(struct inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                // The count is lost; assume someone listens rather than silencing a port for good.
                for (int i = 1; i <= kPorts; ++i)
                    if (ports_[i].live()) ports_[i].openers = 1;
                continue;
            }
            for (int i = 1; i <= kPorts; ++i) {
                Port& p = ports_[i];
                if (!p.live() || p.watch != ev->wd) continue;
                if (ev->mask & IN_OPEN) ++p.openers;
                if (ev->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                    if (p.openers > 0) --p.openers;
                    if (p.openers == 0) {
                        // Nobody holds the port: what the receiver sent meanwhile is gone, as on a
                        // real line, and must not greet the next program that opens it.
                        tcflush(p.slave, TCIFLUSH);
                        dropQueued(p, "ok dropped: port closed");
                        p.commandLength = 0;
                    }
                }
            }
        }
    }
}

void Simulator::noticeCommandByte(Port& p, char c) {
    if (c == '\r' || c == '\n') {
        if (p.commandLength >= 8 && std::memcmp(p.command, "$PSRF104", 8) == 0 &&
            gpssim::checksumValid(p.command, p.commandLength)) {
            ++p.restarts;
            if (p.scenario) {
                // This second's cycle is out already: the outage starts with the next one.
                std::int64_t utc = p.settings.backToBack()
                                       ? p.fastUtc
                                       : p.scenarioUtc(static_cast<std::int64_t>(nowSeconds())) + 1;
                p.scenario->restart(utc);
            }
            logf("COM%d restart (%.*s)", p.number, static_cast<int>(p.commandLength), p.command);
        }
        p.commandLength = 0;
        return;
    }
    if (p.commandLength < sizeof p.command) p.command[p.commandLength] = c;
    ++p.commandLength;  // an over-long line can never match: its length is past the buffer
    if (p.commandLength > sizeof p.command) p.commandLength = sizeof p.command + 1;
}

void Simulator::readProgram(Port& p) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(p.master, buffer, sizeof buffer);
        if (n <= 0) return;
        if (::write(p.rx, buffer, static_cast<std::size_t>(n)) != n) logf("COM%d: rx file write failed", p.number);
        for (ssize_t i = 0; i < n; ++i) noticeCommandByte(p, buffer[i]);
    }
}

void Simulator::checkSpeed(Port& p) {
    long speed = gpssim::lineSpeed(p.slave);
    if (speed == p.lastSpeed) return;
    bool wasListening = p.listening();
    p.lastSpeed = speed;
    if (wasListening && !p.listening()) {
        // At the wrong rate the receiver's bytes are noise; whatever was on its way is lost.
        tcflush(p.slave, TCIFLUSH);
        dropQueued(p, "ok dropped: rate changed");
    }
}

void Simulator::queueScenarioCycle(Port& p, std::int64_t utc) {
    char cycle[gpssim::kMaxCycleBytes];
    std::size_t n = p.scenario->composeCycle(utc, cycle, sizeof cycle);
    p.enqueue(cycle, n);
}

// Moves the replay on by one cycle; its bytes go on the line only when send is true.
void Simulator::queueReplayCycle(Port& p, bool send) {
    std::size_t end = p.replayCycleEnds[p.replayCycle];
    for (; p.replayNext < end; ++p.replayNext)
        if (send) p.enqueue(p.replayLines[p.replayNext].data(), p.replayLines[p.replayNext].size());
    p.replayCycle = (p.replayCycle + 1) % p.replayCycleEnds.size();
    if (p.replayCycle == 0) p.replayNext = 0;
}

// A line too slow for the cycles asked of it (a long replay cycle five times a second at 4800
// bit/s) cannot fall ever further behind, as a pty left to fill would let it: like a receiver's
// own small transmit buffer, a cycle due while what is still waiting would take the line longer
// than the time to the next cycle is lost, and what is sent stays within a cycle of now.
bool lineBehind(const Port& p, double secondsToNextCycle) {
    if (p.settings.flow != Flow::Paced) return false;
    return static_cast<double>(p.queued()) > p.settings.rate / 10.0 * secondsToNextCycle;
}

void Simulator::generate(Port& p, double now) {
    Source src = p.settings.source;
    if (src != Source::Scenario && src != Source::Replay) return;
    if (p.settings.backToBack()) {
        // As fast as the line drains: top up whenever the queue runs low.
        while (p.listening() && p.queued() < kFastLowWater) {
            p.lastSpeed = gpssim::lineSpeed(p.slave);  // before every line, as a receiver would see it
            if (!p.listening()) break;
            if (src == Source::Scenario) {
                queueScenarioCycle(p, p.fastUtc++);
            } else {
                const std::string& line = p.replayLines[p.replayNext];
                p.enqueue(line.data(), line.size());
                p.replayNext = (p.replayNext + 1) % p.replayLines.size();
            }
        }
        return;
    }
    if (src == Source::Replay && p.settings.pace != 0) {
        // A replay at the recorded pace (or at the rate asked for): its next cycle when that says.
        if (now < p.nextCycleAt) return;
        const double gap = p.settings.pace > 0 ? 1.0 / p.settings.pace : p.replayCycleGaps[p.replayCycle];
        p.lastSpeed = gpssim::lineSpeed(p.slave);
        if (p.listening()) queueReplayCycle(p, !lineBehind(p, gap));
        // Late by more than a cycle (nobody listened, or the machine was busy): start afresh.
        p.nextCycleAt = (now - p.nextCycleAt > gap ? now : p.nextCycleAt) + gap;
        return;
    }
    // One cycle at the top of every second; a second nobody can hear is lost, not delayed.
    std::int64_t second = static_cast<std::int64_t>(now);
    if (second <= p.lastCycleSecond) return;
    p.lastCycleSecond = second;
    p.lastSpeed = gpssim::lineSpeed(p.slave);
    if (!p.listening()) return;
    if (src == Source::Scenario) {
        if (!lineBehind(p, 1.0)) queueScenarioCycle(p, p.scenarioUtc(second));
    } else {
        queueReplayCycle(p, !lineBehind(p, 1.0));
    }
}

void Simulator::flush(Port& p, double now) {
    std::size_t allowed = p.queued();
    if (p.settings.atLineSpeed()) {
        // Ten bits a byte (start, eight data, stop); a burst of at most 20 ms worth.
        double perSecond = p.settings.rate / 10.0;
        p.budget = std::min(p.budget + (now - p.budgetTime) * perSecond, std::max(64.0, perSecond * 0.02));
        p.budgetTime = now;
        allowed = std::min(allowed, static_cast<std::size_t>(p.budget));
    }
    std::size_t room = allowed;
    if (p.settings.queueLimit > 0) {
        // A real line does not wait for the program: what finds the driver's queue full is lost.
        int waiting = 0;
        if (::ioctl(p.slave, FIONREAD, &waiting) != 0) waiting = 0;
        room = static_cast<std::size_t>(std::max(0L, p.settings.queueLimit - waiting));
    }
    while (allowed > 0 && room > 0) {
        ssize_t n = ::write(p.master, p.queue + p.head, std::min(allowed, room));
        if (n <= 0) break;  // EAGAIN: the program has not read yet; poll says when to go on
        p.head += static_cast<std::size_t>(n);
        p.writtenTotal += static_cast<std::uint64_t>(n);
        p.budget -= static_cast<double>(n);
        allowed -= static_cast<std::size_t>(n);
        room -= static_cast<std::size_t>(n);
    }
    if (p.settings.queueLimit > 0 && allowed > 0) {
        const std::uint64_t from = p.writtenTotal, to = from + allowed;
        for (RmcMark& m : p.marks)
            if (m.begin < to && m.end > from) m.dropped = true;
        p.head += allowed;
        p.writtenTotal = to;
        p.droppedTotal += allowed;
        p.budget -= static_cast<double>(allowed);
    }
    stampLine(p);
    if (p.queued() == 0) {
        p.head = p.tail = 0;
        // An idle line banks no time: the next cycle's first bytes take their line time too,
        // rather than arriving together as a burst of what the quiet spell saved up.
        p.budget = 0;
    }
}

// Every RMC whose last byte has gone on the line ends a cycle: "<cycle> <CLOCK_MONOTONIC_RAW ns>
// <1 when bytes of the cycle were lost, else 0> <the sentence up to its checksum>".
void Simulator::stampLine(Port& p) {
    bool wrote = false;
    while (!p.marks.empty() && p.marks.front().end <= p.writtenTotal) {
        const RmcMark& m = p.marks.front();
        ++p.cycles;
        if (p.stampFile) {
            std::fprintf(p.stampFile, "%llu %lld %d %s\n", static_cast<unsigned long long>(p.cycles),
                         static_cast<long long>(monotonicNanoseconds()), m.dropped ? 1 : 0, m.text.c_str());
            wrote = true;
        }
        p.marks.pop_front();
    }
    if (wrote) std::fflush(p.stampFile);
}

void Simulator::completeFeeds(Port& p, double now) {
    auto it = p.feeds.begin();
    while (it != p.feeds.end()) {
        if (p.writtenTotal >= it->endOffset) {
            writeWholeFile(it->donePath, "ok");
            it = p.feeds.erase(it);
        } else if (now > it->deadline) {
            writeWholeFile(it->donePath, "error not drained: nobody reads the port");
            it = p.feeds.erase(it);
        } else {
            ++it;
        }
    }
}





std::string Simulator::execute(const std::string& line, const std::string& donePath, bool* deferred) {
    using Verb = Command::Verb;
    Command c;
    std::string error;
    if (!parseCommand(line, defaults_, &c, &error)) return "error " + error;
    Port& p = ports_[c.port];  // ports_[0], never used, for the verbs of all ports
    switch (c.verb) {
        case Verb::Ping: return "ok";
        case Verb::StopAll:
            for (int n = 1; n <= kPorts; ++n) {
                if (ports_[n].held) holdInput(ports_[n], false);
                Settings s = defaults_;
                s.source = Source::Silent;
                if (!configure(n, s, &error)) return "error COM" + std::to_string(n) + ": " + error;
            }
            return "ok";
        case Verb::ClearRxAll:
            for (int n = 1; n <= kPorts; ++n)
                if (ftruncate(ports_[n].rx, 0) != 0) return "error truncate failed";
            return "ok";
        case Verb::Port: return configure(c.port, c.settings, &error) ? "ok" : "error " + error;
        case Verb::ClearRx: return ftruncate(p.rx, 0) == 0 ? "ok" : "error truncate failed";
        case Verb::Vanish:
            closePty(p, "error vanished");
            p.settings.source = Source::Vanished;
            pointLink(portLink(c.port), absentTarget());
            logf("COM%d vanished", c.port);
            return "ok";
        case Verb::Hold:
        case Verb::Release:
            if (!p.live()) return "error port has vanished";
            return holdInput(p, c.verb == Verb::Hold) ? "ok"
                                                       : "error tcflow failed: " + std::string(std::strerror(errno));
        case Verb::Status: {
            char text[512];
            std::snprintf(text, sizeof text,
                          "ok source=%s rate=%ld fast=%d flood=%d burst=%d line=%ld open=%d restarts=%d cycles=%llu "
                          "dropped=%llu held=%d pty=%s",
                          sourceName(p.settings), p.settings.rate, p.settings.backToBack() ? 1 : 0,
                          p.settings.flow == Flow::Flood ? 1 : 0, p.settings.flow == Flow::Burst ? 1 : 0,
                          p.live() ? gpssim::lineSpeed(p.slave) : -1L, p.openers, p.restarts,
                          static_cast<unsigned long long>(p.cycles), static_cast<unsigned long long>(p.droppedTotal),
                          p.held ? 1 : 0, p.slavePath.empty() ? "-" : p.slavePath.c_str());
            return text;
        }
        case Verb::Feed:
            if (!p.live()) return "error port has vanished";
            if (!p.enqueue(c.bytes.data(), c.bytes.size())) return "error queue full";
            p.feeds.push_back({p.queuedTotal, donePath, nowSeconds() + kFeedDrainSeconds});
            *deferred = true;
            return "";
    }
    return "error unknown command";
}

void Simulator::pollControl(double now) {
    namespace control = gpssim::control;
    const std::string folder = bed_ + "/" + control::kFolder;
    const std::size_t suffix = std::strlen(control::kCommandSuffix);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() > suffix && name.compare(name.size() - suffix, suffix, control::kCommandSuffix) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        std::string text;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
            std::fclose(f);
        }
        ::unlink(path.c_str());
        std::string donePath = path.substr(0, path.size() - suffix) + control::kAnswerSuffix;
        bool deferred = false;
        std::string result = execute(text, donePath, &deferred);
        logf("command %s: %.200s -> %s", name.c_str(), text.c_str(), deferred ? "(when written)" : result.c_str());
        if (!deferred) writeWholeFile(donePath, result);
    }
    for (int n = 1; n <= kPorts; ++n) completeFeeds(ports_[n], now);
}

void Simulator::run() {
    while (!stopSignal) {
        struct pollfd fds[kPorts + 1];
        int map[kPorts + 1];
        nfds_t count = 0;
        fds[count++] = {inotify_, POLLIN, 0};
        for (int n = 1; n <= kPorts; ++n) {
            Port& p = ports_[n];
            if (!p.live()) continue;
            map[count] = n;
            // A paced stream waits for its budget, not for room in the pty: asking for POLLOUT
            // there would spin. The poll's own 10 ms tick paces it.
            const bool paced = p.settings.atLineSpeed();
            fds[count++] = {p.master, static_cast<short>(POLLIN | (p.queued() && !paced ? POLLOUT : 0)), 0};
        }
        ::poll(fds, count, kPollMs);
        handleInotify();
        double now = nowSeconds();
        for (nfds_t i = 1; i < count; ++i)
            if (fds[i].revents & POLLIN) readProgram(ports_[map[i]]);
        for (int n = 1; n <= kPorts; ++n) {
            Port& p = ports_[n];
            if (!p.live()) continue;
            checkSpeed(p);
            generate(p, now);
            flush(p, now);
        }
        pollControl(now);
    }
}

void Simulator::tearDown() {
    // Leave no link to a pty number the system may hand to someone else.
    for (int n = 1; n <= kPorts; ++n) {
        pointLink(portLink(n), absentTarget());
        closePty(ports_[n], "error simulator stopped");
    }
    ::unlink((bed_ + "/" + gpssim::control::kReadyFile).c_str());
}

void usage() {
    std::fprintf(stderr,
                 "usage: orbisk-gpssim --bed DIR [--port COMn=SOURCE[,rate=N][,paced|burst|fast|flood][,pace=rmc|N]\n"
                 "                                   [,queue=N][,stamps][,seed=N][,start=T][,clock=T]]...\n"
                 "                     [--seed N] [--start 2026-12-21T08:00:00Z] [--fast]\n"
                 "       orbisk-gpssim ctl DIR [--timeout MS] COMMAND [WORDS...]\n"
                 "SOURCE: scenario | globe | replay:FILE | silent | absent\n");
}

void onSignal(int) { stopSignal = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "ctl") == 0) return gpssim::runCommandMode(argc - 2, argv + 2);
    std::string bed;
    Settings defaults;
    std::vector<std::pair<int, std::vector<std::string>>> portArgs;
    bool allFast = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--bed") {
            bed = value();
        } else if (a == "--seed") {
            defaults.seed = static_cast<std::uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
        } else if (a == "--start") {
            std::string v = value();
            if (!gpssim::parseIsoUtc(v.c_str(), &defaults.start)) {
                std::fprintf(stderr, "orbisk-gpssim: bad --start %s\n", v.c_str());
                return 2;
            }
        } else if (a == "--fast") {
            allFast = true;
        } else if (a == "--port") {
            std::string v = value();
            std::size_t eq = v.find('=');
            int n = eq == std::string::npos ? 0 : parsePort(v.substr(0, eq));
            if (n == 0) {
                std::fprintf(stderr, "orbisk-gpssim: bad --port %s\n", v.c_str());
                return 2;
            }
            portArgs.push_back({n, splitWords(v.substr(eq + 1), ',')});
        } else {
            usage();
            return 2;
        }
    }
    if (bed.empty()) {
        usage();
        return 2;
    }
    ::signal(SIGTERM, onSignal);
    ::signal(SIGINT, onSignal);
    ::signal(SIGHUP, onSignal);
    ::signal(SIGPIPE, SIG_IGN);

    // Eleven ports with their queues: too big for the stack.
    auto simulator = std::make_unique<Simulator>(bed, defaults);
    Simulator& sim = *simulator;
    if (!sim.setUp()) return 1;
    for (auto& [n, words] : portArgs) {
        if (allFast) words.push_back("fast");
        Settings s;
        std::string error;
        if (!parseSettings(words, defaults, &s, &error) || !sim.configure(n, s, &error)) {
            std::fprintf(stderr, "orbisk-gpssim: COM%d: %s\n", n, error.c_str());
            sim.tearDown();
            return 2;
        }
    }
    writeWholeFile(bed + "/" + gpssim::control::kReadyFile, std::to_string(getpid()) + "\n");
    logf("ready, bed %s", bed.c_str());
    sim.run();
    sim.tearDown();
    logf("stopped");
    return 0;
}
