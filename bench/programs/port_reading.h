// What the bare loop and the floor share: the port opened as the programs open it, read one
// byte per call as their reader reads, and the passes marked for the script.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "celayer/win/platform.h"

namespace programbench {

// The port opened as the programs open it, by the serial port's own settings: through the same
// layer (so Pocket PC reads with the Windows CE read semantics), the same driver queues, 8N1 at
// `rate` as the port frames its line, and its time-outs (serial/serial_port.h).
HANDLE openPortAsThePrograms(const std::string& port, long rate);

// What the yardstick and the floor's reader count, written by the reading thread alone.
struct ReadCounts {
    std::atomic<long> bytes{0}, lines{0};
};

// Reads one byte per call exactly as the programs' reader does (an empty read, the desktop's
// idle time-out, asks the device whether it is still there) and hands each byte to `take`,
// until `stop` is set and the read released; no clock, no look at the run folder.
template <typename Take>
void readUntilStopped(HANDLE h, const std::atomic<bool>& stop, ReadCounts& counts, Take take) {
    char byte;
    while (!stop.load(std::memory_order_relaxed)) {
        DWORD got = 0;
        const BOOL ok = platform::readFile(h, &byte, 1, &got);
        if (ok && got == 1) {
            counts.bytes.store(counts.bytes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            if (byte == '\n')
                counts.lines.store(counts.lines.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            take(byte);
            continue;
        }
        DWORD errors = 0;
        COMSTAT status = {};
        if ((!ok || !ClearCommError(h, &errors, &status)) && !stop.load()) Sleep(100);
    }
}

// The passes of the yardstick and the floor, on a thread of their own while the reader reads:
// a run-in (runInMs), cpu-begin, `seconds` counted, cpu-end, and reading on as before until the
// script says exit (or a minute has passed), so that the script's closing reading of the CPU
// time finds it still running. Gives the bytes and lines of the counted seconds; `runIn`, when
// given, is cleared as they begin.
void markThePasses(double seconds, ReadCounts& counts, long& bytes, long& lines,
                   std::atomic<bool>* runIn = nullptr);

// Stops the reader thread: the flag set, its read released, its end awaited.
void stopReading(HANDLE h, std::atomic<bool>& stop, HANDLE reader);

// The result marker: the counted seconds' bytes and lines, and `more`.
void writeReadResult(long bytes, long lines, const std::string& more = "");

}  // namespace programbench
