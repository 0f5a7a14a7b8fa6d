#include "serial/log_rules.h"

#include <cstring>

int logTextLength(const char* line, int length) {
    if (!line || length <= 0) return 0;
    for (int i = 0; i < length; ++i)
        if (line[i] == '*') return i;
    return length;
}

// Line by line, each insert follows a trim back to 100: the first line removes what lies
// above 100, each line inserted onto a list of 101 removes one more, and the last line read
// the count min(countBefore + lines - 1, 101) before its own trim (countBefore itself when it
// is the only one, which may be more than 101 when others added entries).
LogBatchPlan planLogBatch(long countBefore, long lines) {
    if (countBefore < 0) countBefore = 0;
    if (lines <= 0) return {0, 0, 0, 0};
    const long removeFirst = logTrimCount(countBefore);
    const long room = kLogEntries - (countBefore - removeFirst);
    const long growing = lines < room ? lines : room;
    const long readByLast = lines == 1
                                ? countBefore
                                : (countBefore + lines - 1 < kLogEntries ? countBefore + lines - 1
                                                                         : kLogEntries);
    return {removeFirst, growing, lines - growing, logTopIndex(readByLast)};
}

void LogRing::push(const char* line, int length) {
    int n = logTextLength(line, length);
    if (n > kTextCapacity - 1) n = kTextCapacity - 1;
    const int need = n + 1;
    const int at = writeAt + need <= kArenaBytes ? writeAt : 0;
    // What the text takes from writeAt on: the arena's unused end too when it wraps.
    const int footprint = need + (at == writeAt ? 0 : kArenaBytes - writeAt);
    while (heldCount > 0 &&
           (heldCount == kLineSlots || bytesInUse() + footprint > kArenaBytes))
        dropOldest();
    std::memcpy(arena + at, line, static_cast<std::size_t>(n));
    arena[at + n] = 0;
    entries[slotOf(heldCount)] = {static_cast<unsigned short>(at),
                                  static_cast<unsigned short>(n)};
    ++heldCount;
    writeAt = at + need;
    ++arrivedCount;
}

int LogRing::bytesInUse() const {
    if (heldCount == 0) return 0;
    // Equal offsets with lines held: the arena is taken all round.
    const int distance = writeAt - entries[firstSlot].offset;
    return distance > 0 ? distance : distance + kArenaBytes;
}

void LogRing::dropOldest() {
    firstSlot = (firstSlot + 1) % kLineSlots;
    --heldCount;
}

void LogRing::clear() {
    firstSlot = 0;
    heldCount = 0;
    writeAt = 0;
    arrivedCount = 0;
}
