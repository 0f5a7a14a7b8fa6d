// How the NMEA port keeps its sentence log list: one entry per decoded line, the list trimmed
// back to 101 entries, oldest first, and the view kept near the newest entries.
//
// The reader thread does not touch the list box itself: it hands each line over (LogRing) and
// the user-interface thread applies what has arrived in one batch (planLogBatch), ending up
// with exactly the list that logging each line on its own would have left.
#pragma once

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

// What logging `linesArrived` lines one after the other does to a list of `countBefore`
// entries, done at once: remove `removeOldest` entries from the top, insert the newest
// `insertNewest` lines of the batch at the end, then scroll to `topIndex` (the last line's
// rule). Lines older than those inserted would have been removed again by the later ones.
struct LogBatchPlan {
    long removeOldest;
    long insertNewest;
    long topIndex;
};
LogBatchPlan planLogBatch(long countBefore, long linesArrived);

// Lines handed over by the reader thread and not yet applied to the list. It holds the newest
// kLogEntries of them and counts every one: planLogBatch never inserts more than that many,
// so a line pushed out of a full ring is one the list would not have kept anyway. Fixed
// slots, no allocation.
class LogRing {
public:
    static constexpr int kSlots = static_cast<int>(kLogEntries);
    static constexpr int kTextCapacity = LineAssembler::kMaxLine + 1;

    // Keeps the line's log text (see logTextLength), cut to a slot, NUL-terminated.
    void push(const char* line, int length);
    void clear();
    // Lines pushed since the last clear, those pushed out included.
    long arrived() const { return arrivedCount; }
    int held() const { return heldCount; }
    // The i-th oldest line held, NUL-terminated, and its length.
    const char* text(int i) const { return slots[slotOf(i)].text; }
    int length(int i) const { return slots[slotOf(i)].length; }

private:
    int slotOf(int i) const { return (firstSlot + i) % kSlots; }
    struct Slot {
        int length;
        char text[kTextCapacity];
    };
    Slot slots[kSlots];
    int firstSlot = 0;
    int heldCount = 0;
    long arrivedCount = 0;
};
