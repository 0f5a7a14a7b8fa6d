// One simulated receiver's end of a pseudo-terminal: the bytes it has queued for the line, the
// pace and the flow control they go out with, and what it hears of the program (opens, bit rate,
// restart commands). The simulator owns eleven of them and decides what they send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tools/gpssim/line_speed.h"
#include "tools/gpssim/replay.h"
#include "tools/gpssim/scenario.h"
#include "tools/gpssim/settings.h"

namespace gpssim {

inline constexpr std::size_t kQueueBytes = 64 * 1024;
inline constexpr long kWineFallbackRate = 38400;  // what Wine leaves on a pty for rates Linux lacks

// An RMC on its way to the line, for the stamp records.
struct RmcMark {
    std::uint64_t begin, end;  // the cycle's bytes: from the cycle's first to the RMC's last
    bool dropped = false;      // some of them were lost to a full driver queue
    std::string text;          // the sentence up to its checksum
};

// A feed is answered once its last byte has gone on the line (or nobody read it in time).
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

    std::unique_ptr<Scenario> scenario;
    double configuredAt = 0;
    std::int64_t scenarioClock = 0;
    std::int64_t fastUtc = 0;
    std::int64_t lastCycleSecond = 0;

    Recording recording;
    double nextCycleAt = 0;                   // the next cycle of a replay with pace=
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
        long want = linuxHasRate(settings.rate) ? settings.rate : kWineFallbackRate;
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

// A fresh pty, raw, its slave watched for the program's opens and closes on inotify.
bool openPty(Port& p, int inotify);
// Closes the pty; feeds still waiting to go out are answered feedResult.
void closePty(Port& p, int inotify, const char* feedResult);
bool holdInput(Port& p, bool hold);
// Forgets what is queued; feeds still waiting to go out are answered feedResult.
void dropQueued(Port& p, const char* feedResult);
// Answers the feeds that have gone on the line, or that nobody read in time.
void completeFeeds(Port& p, double now);
// What the program sent: into the rx file, and a valid $PSRF104 restarts the receiver.
void readProgram(Port& p);
// Notices a change of the program's bit rate.
void checkSpeed(Port& p);
// Puts on the line what the pace allows now, and stamps the RMCs that have gone out.
void flush(Port& p, double now);

}  // namespace gpssim
