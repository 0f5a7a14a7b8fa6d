#include "tools/gpssim/pacing.h"

namespace gpssim {

namespace {

constexpr std::size_t kFastLowWater = 1024;  // refill a fast stream below this much queued

// A line too slow for the cycles asked of it (a long replay cycle five times a second at 4800
// bit/s) cannot fall ever further behind, as a pty left to fill would let it: like a receiver's
// own small transmit buffer, a cycle due while what is still waiting would take the line longer
// than the time to the next cycle is lost, and what is sent stays within a cycle of now.
bool lineBehind(const Port& p, double secondsToNextCycle) {
    if (p.settings.flow != Flow::Paced) return false;
    return static_cast<double>(p.queued()) > p.settings.rate / 10.0 * secondsToNextCycle;
}

void queueScenarioCycle(Port& p, std::int64_t utc) {
    char cycle[kMaxCycleBytes];
    std::size_t n = p.scenario->composeCycle(utc, cycle, sizeof cycle);
    p.enqueue(cycle, n);
}

// Moves the replay on by one cycle; its bytes go on the line only when send is true.
void queueReplayCycle(Port& p, bool send) {
    std::size_t end = p.recording.cycleEnds[p.replayCycle];
    for (; p.replayNext < end; ++p.replayNext)
        if (send) p.enqueue(p.recording.lines[p.replayNext].data(), p.recording.lines[p.replayNext].size());
    p.replayCycle = (p.replayCycle + 1) % p.recording.cycleEnds.size();
    if (p.replayCycle == 0) p.replayNext = 0;
}

}  // namespace

void queueDueCycles(Port& p, double now) {
    Source src = p.settings.source;
    if (src != Source::Scenario && src != Source::Replay) return;
    if (p.settings.backToBack()) {
        // As fast as the line drains: top up whenever the queue runs low.
        while (p.listening() && p.queued() < kFastLowWater) {
            p.lastSpeed = lineSpeed(p.slave);  // before every line, as a receiver would see it
            if (!p.listening()) break;
            if (src == Source::Scenario) {
                queueScenarioCycle(p, p.fastUtc++);
            } else {
                const std::string& line = p.recording.lines[p.replayNext];
                p.enqueue(line.data(), line.size());
                p.replayNext = (p.replayNext + 1) % p.recording.lines.size();
            }
        }
        return;
    }
    if (src == Source::Replay && p.settings.pace != 0) {
        // A replay at the recorded pace (or at the rate asked for): its next cycle when that says.
        if (now < p.nextCycleAt) return;
        const double gap = p.settings.pace > 0 ? 1.0 / p.settings.pace : p.recording.cycleGaps[p.replayCycle];
        p.lastSpeed = lineSpeed(p.slave);
        if (p.listening()) queueReplayCycle(p, !lineBehind(p, gap));
        // Late by more than a cycle (nobody listened, or the machine was busy): start afresh.
        p.nextCycleAt = (now - p.nextCycleAt > gap ? now : p.nextCycleAt) + gap;
        return;
    }
    // One cycle at the top of every second; a second nobody can hear is lost, not delayed.
    std::int64_t second = static_cast<std::int64_t>(now);
    if (second <= p.lastCycleSecond) return;
    p.lastCycleSecond = second;
    p.lastSpeed = lineSpeed(p.slave);
    if (!p.listening()) return;
    if (src == Source::Scenario) {
        if (!lineBehind(p, 1.0)) queueScenarioCycle(p, p.scenarioUtc(second));
    } else {
        queueReplayCycle(p, !lineBehind(p, 1.0));
    }
}

}  // namespace gpssim
