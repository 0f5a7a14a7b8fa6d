/*
 * Owns the ports and drives them from a single poll loop. setUp must succeed before run, since it
 * creates the folders, the inotify descriptor and the capture files and brings each port up silent
 * through configure, the same path that "port" and "stop-all" take later. Each turn of run first
 * updates the opener counts from inotify, then reads what programs sent, queues and flushes each
 * live port's output, and serves the control folder last. Commands therefore change ports only
 * between turns, and no locking is needed. tearDown points the links away from the ptys and closes
 * them.
 */
#include "tools/gpssim/simulator.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/gpssim/control.h"
#include "tools/gpssim/host.h"
#include "tools/gpssim/pacing.h"

namespace gpssim {

namespace {

// The longest a turn waits when nothing happens, and so roughly the longest a new command file
// waits to be noticed.
constexpr int kPollMs = 10;
// Counted from the moment execute accepts a feed, not from its first byte on the line.
constexpr double kFeedDrainSeconds = 10.0;

}  // namespace

bool Simulator::setUp() {
    const std::string controlFolder = std::string("/") + control::kFolder;
    // Parents stand before their children because mkdir makes one level at a time. EEXIST is
    // accepted, so a bed left from an earlier run can be used again.
    for (const char* sub : {"", "/ports", "/ports/absent.d", "/rx", controlFolder.c_str(), "/stamps"})
        if (::mkdir((bed_ + sub).c_str(), 0755) != 0 && errno != EEXIST) {
            logf("cannot make %s%s: %s", bed_.c_str(), sub, std::strerror(errno));
            return false;
        }
    // Must exist before the first configure, which passes it to openPty. Non-blocking, because
    // handleInotify reads until nothing is left.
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
        // O_APPEND matters to clear-rx: after ftruncate the next write lands at the new end,
        // offset 0, instead of leaving a hole up to the old offset. Bytes from an earlier run stay
        // until cleared.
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

// Gives a port a new role; also brings back one that has vanished. The held state is not touched
// here, which is why stop-all releases ports first.
bool Simulator::configure(int n, const Settings& s, std::string* error) {
    Port& p = ports_[n];
    Recording recording;
    // Loaded into a local first, so a recording that cannot be read returns before the port is
    // touched.
    if (s.source == Source::Replay && !loadRecording(s.replayPath, &recording, error)) return false;
    // A live pty is kept across reconfiguration, so a program that has the port open keeps its
    // descriptor.
    if (!p.live() && !openPty(p, inotify_)) {
        *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // Output queued under the old settings goes before the new ones take hold, so the new source
    // does not start behind leftovers.
    dropQueued(p, "ok dropped: port reconfigured");
    p.settings = s;
    p.configuredAt = nowSeconds();
    p.lastCycleSecond = static_cast<std::int64_t>(p.configuredAt);
    p.scenario.reset();
    if (s.source == Source::Scenario) {
        // Zero means unset for both times: start falls back to now, clock to start. With
        // start=1000 and clock=1600 the scenario is built from 1000 but its first cycle is for
        // 1600.
        std::int64_t start = s.start ? s.start : static_cast<std::int64_t>(p.configuredAt);
        p.scenarioClock = s.clock ? s.clock : start;
        p.fastUtc = p.scenarioClock;
        p.scenario = std::make_unique<Scenario>(s.seed, start, s.route);
    }
    // For other sources the local recording is empty, so this also lets go of an earlier replay's
    // data.
    p.recording = std::move(recording);
    p.replayNext = p.replayCycle = 0;
    p.nextCycleAt = p.configuredAt;
    p.restarts = 0;
    p.cycles = p.droppedTotal = 0;
    // Closed before any reopening: the path is the same for each configuration of the port, and
    // mode "w" below empties the file.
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
    // The budget starts empty and counts from now, so time before the change earns no bytes.
    p.budget = 0;
    p.budgetTime = p.configuredAt;
    // An absent port keeps its pty open; only the link moves. It then names a directory, which
    // cannot be opened for writing, so a program fails to open the port.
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
    // The buffer is read in place as inotify_event records, hence the alignment.
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        // With the queue empty the non-blocking read returns -1, which is the normal way out.
        if (n <= 0) return;
        for (char* at = buffer; at < buffer + n;) {
            auto* ev = reinterpret_cast<struct inotify_event*>(at);
            // Records vary in size, as len bytes of name follow the fixed part. Stepping on before
            // the record is handled lets the continue below move to the next one.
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
                    // Closes can outnumber counted opens once an overflow has set the count to 1,
                    // so it stops at zero.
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

// Runs one command and returns its answer. Only an accepted feed sets *deferred; its answer is
// written to donePath later, and the empty string returned is not used.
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
                // Release comes first because configure leaves a hold in place. A vanished port
                // gets a new pty from configure, and the first failure ends the command with the
                // remaining ports unchanged.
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
            // Unlike an absent port, a vanished one loses its pty. Hold, release and feed then
            // answer with an error until "port" or "stop-all" reopens it.
            closePty(p, inotify_, "error vanished");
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
            // fast=1 stands for both back-to-back flows, so a flooding port shows fast=1 flood=1.
            // rate is the configured value, while line is read from the terminal and is -1 without
            // a pty. A longer text is cut at 511 characters.
            std::snprintf(text, sizeof text,
                          "ok source=%s rate=%ld fast=%d flood=%d burst=%d line=%ld open=%d restarts=%d cycles=%llu "
                          "dropped=%llu held=%d pty=%s",
                          sourceName(p.settings), p.settings.rate, p.settings.backToBack() ? 1 : 0,
                          p.settings.flow == Flow::Flood ? 1 : 0, p.settings.flow == Flow::Burst ? 1 : 0,
                          p.live() ? lineSpeed(p.slave) : -1L, p.openers, p.restarts,
                          static_cast<unsigned long long>(p.cycles), static_cast<unsigned long long>(p.droppedTotal),
                          p.held ? 1 : 0, p.slavePath.empty() ? "-" : p.slavePath.c_str());
            return text;
        }
        case Verb::Feed:
            if (!p.live()) return "error port has vanished";
            if (!p.enqueue(c.bytes.data(), c.bytes.size())) return "error queue full";
            // Noted after enqueue, so the total includes this feed's own bytes: with 300 queued
            // before, a feed of 20 waits for position 320.
            p.feeds.push_back({p.queuedTotal, donePath, nowSeconds() + kFeedDrainSeconds});
            *deferred = true;
            return "";
    }
    return "error unknown command";
}

void Simulator::pollControl(double now) {
    const std::string folder = bed_ + "/" + control::kFolder;
    const std::size_t suffix = std::strlen(control::kCommandSuffix);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    // Names are gathered before any command runs, because the loop below removes and creates files
    // in this same folder, and readdir need not be consistent under such changes.
    while (struct dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() > suffix && name.compare(name.size() - suffix, suffix, control::kCommandSuffix) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order, so name order decides which command runs first. It compares
    // characters: "10" comes before "9" unless numbers are padded.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        std::string text;
        // A file that cannot be opened leaves text empty and is answered with "error empty
        // command".
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
            std::fclose(f);
        }
        ::unlink(path.c_str());
        // The answer takes the command's name with the suffix exchanged. It is written after the
        // command file has been unlinked.
        std::string donePath = path.substr(0, path.size() - suffix) + control::kAnswerSuffix;
        bool deferred = false;
        std::string result = execute(text, donePath, &deferred);
        logf("command %s: %.200s -> %s", name.c_str(), text.c_str(), deferred ? "(when written)" : result.c_str());
        if (!deferred) writeWholeFile(donePath, result);
    }
    for (int n = 1; n <= kPorts; ++n) completeFeeds(ports_[n], now);
}

void Simulator::run(const volatile std::sig_atomic_t& stop) {
    while (!stop) {
        struct pollfd fds[kPorts + 1];
        // Vanished ports leave gaps, so a slot in fds is not a port number: with COM2 gone, slot 2
        // belongs to COM3 and map[2] is 3.
        int map[kPorts + 1];
        nfds_t count = 0;
        // Slot 0 only wakes the poll; handleInotify runs each turn whatever its revents say.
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
        // The revents start at 0, so a poll interrupted by a signal reads nothing here. Commands
        // run at the end of the turn, so none can close a port between the poll and this loop.
        for (nfds_t i = 1; i < count; ++i)
            if (fds[i].revents & POLLIN) readProgram(ports_[map[i]]);
        for (int n = 1; n <= kPorts; ++n) {
            Port& p = ports_[n];
            if (!p.live()) continue;
            // The speed is checked before bytes are queued, and queueing comes before flush so
            // that a cycle falling due can start out in the same turn.
            checkSpeed(p);
            queueDueCycles(p, now);
            flush(p, now);
        }
        pollControl(now);
    }
}

void Simulator::tearDown() {
    // Leave no link to a pty number the system may hand to someone else.
    for (int n = 1; n <= kPorts; ++n) {
        // Moved before the pty closes, so the link does not name a freed pty even for a moment.
        pointLink(portLink(n), absentTarget());
        closePty(ports_[n], inotify_, "error simulator stopped");
    }
    ::unlink((bed_ + "/" + control::kReadyFile).c_str());
}

}  // namespace gpssim
