#include "tools/gpssim/pty_port.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "tools/gpssim/checksum.h"
#include "tools/gpssim/host.h"

namespace gpssim {

namespace {

void noticeCommandByte(Port& p, char c) {
    if (c == '\r' || c == '\n') {
        if (p.commandLength >= 8 && std::memcmp(p.command, "$PSRF104", 8) == 0 &&
            checksumValid(p.command, p.commandLength)) {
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

// Every RMC whose last byte has gone on the line ends a cycle: "<cycle> <CLOCK_MONOTONIC_RAW ns>
// <1 when bytes of the cycle were lost, else 0> <the sentence up to its checksum>".
void stampLine(Port& p) {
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

}  // namespace

bool openPty(Port& p, int inotify) {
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
    p.watch = inotify_add_watch(inotify, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    p.openers = 0;
    p.lastSpeed = lineSpeed(slave);
    p.commandLength = 0;
    return true;
}

void closePty(Port& p, int inotify, const char* feedResult) {
    dropQueued(p, feedResult);
    if (p.watch >= 0) inotify_rm_watch(inotify, p.watch);
    if (p.slave >= 0) ::close(p.slave);
    if (p.master >= 0) ::close(p.master);
    p.watch = p.slave = p.master = -1;
    p.openers = 0;
    p.held = false;
    p.slavePath.clear();
}

// A receiver that takes no input holds the line (flow control): output on the tty is stopped,
// so a program's write waits, or times out, with nothing sent. Its own stream keeps coming.
bool holdInput(Port& p, bool hold) {
    if (!p.live() || tcflow(p.slave, hold ? TCOOFF : TCOON) != 0) return false;
    p.held = hold;
    logf("COM%d input %s", p.number, hold ? "held" : "released");
    return true;
}

void dropQueued(Port& p, const char* feedResult) {
    p.writtenTotal += p.queued();
    p.head = p.tail = 0;
    p.marks.clear();  // never on the line, so never stamped
    p.cycleBegin = p.queuedTotal;
    for (const PendingFeed& f : p.feeds) writeWholeFile(f.donePath, feedResult);
    p.feeds.clear();
}

void completeFeeds(Port& p, double now) {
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

void readProgram(Port& p) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(p.master, buffer, sizeof buffer);
        if (n <= 0) return;
        if (::write(p.rx, buffer, static_cast<std::size_t>(n)) != n) logf("COM%d: rx file write failed", p.number);
        for (ssize_t i = 0; i < n; ++i) noticeCommandByte(p, buffer[i]);
    }
}

void checkSpeed(Port& p) {
    long speed = lineSpeed(p.slave);
    if (speed == p.lastSpeed) return;
    bool wasListening = p.listening();
    p.lastSpeed = speed;
    if (wasListening && !p.listening()) {
        // At the wrong rate the receiver's bytes are noise; whatever was on its way is lost.
        tcflush(p.slave, TCIFLUSH);
        dropQueued(p, "ok dropped: rate changed");
    }
}

void flush(Port& p, double now) {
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

}  // namespace gpssim
