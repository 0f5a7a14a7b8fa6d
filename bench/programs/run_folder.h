// The bench's clock and the run folder it shares with tools/program-bench.sh: marker files,
// written whole, that the two sides wait for.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace programbench {

// Nanoseconds on the simulator's stamp clock.
std::int64_t nowNs();

// The run folder (a Windows path), set once by main.
extern std::string runFolder;
std::string inRun(const char* name);

void writeMarker(const char* name, const std::string& text = "");
bool markerExists(const char* name);
// Polls for the marker every 20 ms; false after the time-out.
bool awaitMarker(const char* name, DWORD timeoutMs = 60000);
bool awaitMarkerQuietly(const char* name, DWORD timeoutMs);

// How long each side lets the stream settle before its counted seconds: 3 s, or the seconds
// ORBISK_BENCH_RUN_IN_S names (tools/program-bench.sh --run-in).
DWORD runInMs();

void movePointerAway();
void note(const char* what);
// Says what went wrong, and hands it to the script as the result.
void fail(const char* what);

}  // namespace programbench
