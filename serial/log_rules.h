// How the NMEA port keeps its sentence log list: one entry per decoded line, the list trimmed
// back to 101 entries, oldest first, and the view kept near the newest entries.
//
// The reader thread does not touch the list box itself: it hands each line over (LogRing) and
// the user-interface thread applies what has arrived in one batch (planLogBatch), ending up
// with exactly the list that logging each line on its own would have left.
#pragma once

#include <cstdint>

#include "serial/line_assembler.h"

// Entries the list keeps before an insert; with the new line it then holds one more.
inline constexpr long kLogKeptBeforeTrim = 100;
inline constexpr long kLogEntries = kLogKeptBeforeTrim + 1;
// Pocket PC converts each entry into a buffer of 512 UTF-16 units, one of them for the NUL.
inline constexpr int kWideLogCapacity = 512;

// Length of the text a line is logged with: up to, not including, its first "*"; a line
// without one is logged whole, line end included.
int logTextLength(const char* line, int length);

// Whether old entries go before the next insert, given the count read before it.
inline bool logNeedsTrim(long count) { return count > kLogKeptBeforeTrim; }
// How many of the oldest entries go before the next insert: the list is trimmed back to 100,
// whoever added the entries above that (the setup panel adds its own).
inline long logTrimCount(long count) { return logNeedsTrim(count) ? count - kLogKeptBeforeTrim : 0; }

// The top index after an insert, from the count read before the trim and the insert.
// Negative while the list is short; the list box refuses that and keeps its view.
inline long logTopIndex(long count) { return count - 5; }

// How many 8-bit characters of a log text are converted on Pocket PC: an ANSI character
// never gives more than one UTF-16 unit, so this many always fit beside the NUL.
inline int wideLogSourceLength(int length) {
    return length < kWideLogCapacity - 1 ? length : kWideLogCapacity - 1;
}

// What logging `lines` lines one after the other does to a list of `countBefore` entries,
// done in one go with every line still inserted: remove `removeOldest` entries from the top
// (the first line's trim), insert `insertGrowing` lines at the end while the list grows to
// 101, then insert each of the remaining `insertReplacing` lines after removing the oldest
// entry, and scroll to `topIndex` (the last line's rule). So the list never holds more than
// logging line by line would have left in it.
struct LogBatchPlan {
    long removeOldest;
    long insertGrowing;
    long insertReplacing;
    long topIndex;
};
LogBatchPlan planLogBatch(long countBefore, long lines);

// Lines handed over by the reader thread and not yet applied to the list: their log texts
// stored back to back in a byte arena, with an index of where each one lies. Fixed storage,
// no allocation per line.
//
// It holds a second of the fastest stream the program reads with room to spare: at 256000
// bit/s the wire carries 25 600 bytes a second, about 430 sentences of a usual 60 bytes; the
// arena takes 52 428 bytes of text (two seconds of the whole wire) and the index 1024 lines.
// When either is three quarters full (nearlyFull) the owner applies at once rather than wait
// for its next apply, so a stream of even shorter lines still reaches the list whole.
//
// Beyond capacity (a user-interface thread that serves no message for seconds) the oldest
// lines make room and are only counted. The arena has room for 102 of the longest texts, so
// the newest 101 lines are always held whatever their lengths (a run of 101 lines crosses the
// arena's end at most once, losing less than one text there): the list, which keeps 101,
// ends exactly as if every line had reached it. The lines pushed out are ones a thread that
// paints nothing meanwhile would never have shown.
class LogRing {
public:
    static constexpr int kTextCapacity = LineAssembler::kMaxLine + 1;
    static constexpr int kLineSlots = 1024;
    static constexpr int kArenaBytes = static_cast<int>(kLogEntries + 1) * kTextCapacity;

    // Keeps the line's log text (see logTextLength), cut to kTextCapacity - 1 characters,
    // NUL-terminated.
    void push(const char* line, int length);
    void clear();
    // Lines pushed since the last clear, those pushed out included.
    long arrived() const { return arrivedCount; }
    int held() const { return heldCount; }
    // Three quarters of the index or of the arena are taken.
    bool nearlyFull() const {
        return heldCount >= kLineSlots / 4 * 3 || bytesInUse() >= kArenaBytes / 4 * 3;
    }
    // The i-th oldest line held, NUL-terminated, and its length.
    const char* text(int i) const { return arena + entries[slotOf(i)].offset; }
    int length(int i) const { return entries[slotOf(i)].length; }

private:
    int slotOf(int i) const { return (firstSlot + i) % kLineSlots; }
    // From the oldest text held to where the next one goes, the unused end of the arena
    // skipped by a wrap included.
    int bytesInUse() const;
    void dropOldest();

    struct Entry {
        unsigned short offset;
        unsigned short length;
    };
    static_assert(kArenaBytes <= 65535, "an entry's offset fits its 16 bits");
    char arena[kArenaBytes];
    Entry entries[kLineSlots];
    int firstSlot = 0;
    int heldCount = 0;
    int writeAt = 0;  // where the next text goes, unless it must wrap to the start
    long arrivedCount = 0;
};

// When the user-interface thread applies the lines waiting for the list. Each apply costs far
// more than its lines (under Wine turning the list's redraw back on repaints its scroll bar,
// milliseconds and dozens of round trips to the window server), so it is not done per line;
// but the list should follow the line, not lag a cycle behind the status view. A receiver
// sends a burst of sentences a cycle and then falls silent, so the lines are applied once the
// line has carried no byte for one watch period (its cycle has ended), and, while bytes keep
// coming, once they have waited kLogApplyIntervalMs, with all that came meanwhile.
//
// Quiet is judged by bytes on the line, not lines decoded: at 4800 bit/s one sentence takes
// about 150 ms to arrive, so a pause between decoded lines says nothing about the cycle. And a
// quiet line is taken only once kLogApplySpacingMs have passed since the last apply: a
// receiver of ten cycles a second falls quiet after every cycle, and applying each would cost
// ten repaints of the list a second; one of a cycle a second is never held back by it.
inline constexpr std::uint32_t kLogQuietWatchMs = 40;
inline constexpr std::uint32_t kLogApplyIntervalMs = 1000;
inline constexpr std::uint32_t kLogApplySpacingMs = 900;

class LogApplyPacer {
public:
    // Lines are waiting again after an apply: watch the line from here, given the count of
    // bytes received so far and the time.
    void startWatching(std::uint32_t bytesReceived, std::uint32_t nowMs) {
        bytesAtLastLook = bytesReceived;
        waitingSinceMs = nowMs;
    }
    // At a look: true when the waiting lines are to be applied now. Looks come one watch
    // period apart, or later when nextLookInMs says the ones between would learn nothing.
    bool applyNow(std::uint32_t bytesReceived, std::uint32_t nowMs) {
        const bool quiet = bytesReceived == bytesAtLastLook;
        bytesAtLastLook = bytesReceived;
        const bool spaced = !appliedBefore || nowMs - lastApplyMs >= kLogApplySpacingMs;
        return (quiet && spaced) || nowMs - waitingSinceMs >= kLogApplyIntervalMs;
    }
    // How long from `nowMs` until the next look worth taking. A quiet line is taken only once
    // kLogApplySpacingMs have passed since the last apply, and quiet is seen over one watch
    // period, so a look more than a period before that learns nothing, unless the lines reach
    // their kLogApplyIntervalMs first. Sparing those looks spares most of the watch's wake-ups:
    // at 4800 bit/s a cycle's lines wait most of the second, at a busy line all of it.
    std::uint32_t nextLookInMs(std::uint32_t nowMs) const {
        std::uint32_t wait = kLogQuietWatchMs;
        if (appliedBefore) {
            const std::uint32_t firstUseful = kLogApplySpacingMs - kLogQuietWatchMs;
            const std::uint32_t sinceApply = nowMs - lastApplyMs;
            if (sinceApply < firstUseful) wait = firstUseful - sinceApply;
        }
        const std::uint32_t sinceWaiting = nowMs - waitingSinceMs;
        const std::uint32_t untilDue =
            sinceWaiting < kLogApplyIntervalMs ? kLogApplyIntervalMs - sinceWaiting : 0;
        if (untilDue < wait) wait = untilDue;
        return wait > 0 ? wait : 1;
    }
    void applied(std::uint32_t nowMs) {
        lastApplyMs = nowMs;
        appliedBefore = true;
    }

private:
    std::uint32_t bytesAtLastLook = 0;
    std::uint32_t waitingSinceMs = 0;
    std::uint32_t lastApplyMs = 0;
    bool appliedBefore = false;
};
