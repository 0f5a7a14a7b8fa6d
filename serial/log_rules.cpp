#include "serial/log_rules.h"

#include <cstring>

int logTextLength(const char* line, int length) {
    if (!line || length <= 0) return 0;
    for (int i = 0; i < length; ++i)
        if (line[i] == '*') return i;
    return length;
}

// Line by line, each insert follows a trim back to 100, so after n >= 1 lines the list holds
// min(countBefore + n, 101) entries, the newest last, and the last line read the count
// min(countBefore + n - 1, 101) before its own trim (countBefore itself when it is the only
// one, which may be more than 101 when others added entries).
LogBatchPlan planLogBatch(long countBefore, long linesArrived) {
    if (countBefore < 0) countBefore = 0;
    if (linesArrived <= 0) return {0, 0, 0};
    const long finalCount =
        countBefore + linesArrived < kLogEntries ? countBefore + linesArrived : kLogEntries;
    const long insert = linesArrived < kLogEntries ? linesArrived : kLogEntries;
    const long readByLast = linesArrived == 1
                                ? countBefore
                                : (countBefore + linesArrived - 1 < kLogEntries
                                       ? countBefore + linesArrived - 1
                                       : kLogEntries);
    return {countBefore - (finalCount - insert), insert, logTopIndex(readByLast)};
}

void LogRing::push(const char* line, int length) {
    int n = logTextLength(line, length);
    if (n > kTextCapacity - 1) n = kTextCapacity - 1;
    Slot* slot;
    if (heldCount < kSlots) {
        slot = &slots[slotOf(heldCount)];
        ++heldCount;
    } else {
        // Full: the oldest line makes room; the list would have removed it again anyway.
        slot = &slots[firstSlot];
        firstSlot = (firstSlot + 1) % kSlots;
    }
    std::memcpy(slot->text, line, static_cast<std::size_t>(n));
    slot->text[n] = 0;
    slot->length = n;
    ++arrivedCount;
}

void LogRing::clear() {
    firstSlot = 0;
    heldCount = 0;
    arrivedCount = 0;
}
