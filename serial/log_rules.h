// How the NMEA port keeps its sentence log list: one entry per decoded line, the oldest
// removed once the list holds more than 100, the view kept near the newest entries.
#pragma once

inline constexpr long kLogKeptBeforeTrim = 100;
// Pocket PC converts each entry into a buffer of 512 UTF-16 units, one of them for the NUL.
inline constexpr int kWideLogCapacity = 512;

// Length of the text a line is logged with: up to, not including, its first "*"; a line
// without one is logged whole, line end included.
int logTextLength(const char* line, int length);

// Whether the oldest entry goes before the next insert, given the count read before it.
inline bool logNeedsTrim(long count) { return count > kLogKeptBeforeTrim; }

// The top index after an insert, from the count read before the delete and the insert.
// Negative while the list is short; the list box refuses that and keeps its view.
inline long logTopIndex(long count) { return count - 5; }

// How many 8-bit characters of a log text are converted on Pocket PC: an ANSI character
// never gives more than one UTF-16 unit, so this many always fit beside the NUL.
inline int wideLogSourceLength(int length) {
    return length < kWideLogCapacity - 1 ? length : kWideLogCapacity - 1;
}
