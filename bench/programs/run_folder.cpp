#include "bench/programs/run_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace programbench {

// Wine's QueryPerformanceCounter counts CLOCK_MONOTONIC_RAW in 100 ns units, the clock of the
// simulator's stamps; nanoseconds keep the two sides in one unit.
std::int64_t nowNs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<std::int64_t>(static_cast<long double>(c.QuadPart) * 1e9L /
                                     static_cast<long double>(frequency.QuadPart));
}

std::string runFolder;

std::string inRun(const char* name) { return runFolder + "\\" + name; }

// Whole or not at all: written beside, then renamed.
void writeMarker(const char* name, const std::string& text) {
    const std::string path = inRun(name), temporary = path + ".tmp";
    HANDLE h = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool markerExists(const char* name) {
    return GetFileAttributesA(inRun(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The script answers within seconds; a minute without one means it is gone.
bool awaitMarker(const char* name, DWORD timeoutMs) {
    const DWORD begin = GetTickCount();
    while (!markerExists(name)) {
        if (GetTickCount() - begin > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

// Waits for the script's marker without looking every few milliseconds: the yardstick must
// spend nothing the programs do not, so the folder's changes wake this thread instead.
bool awaitMarkerQuietly(const char* name, DWORD timeoutMs) {
    HANDLE change = FindFirstChangeNotificationA(runFolder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    const DWORD begin = GetTickCount();
    bool found;
    while (!(found = markerExists(name))) {
        const DWORD elapsed = GetTickCount() - begin;
        if (elapsed >= timeoutMs) break;
        if (change == INVALID_HANDLE_VALUE) {
            Sleep(20);
            continue;
        }
        // A change that lands between the look and the re-arm is caught a second later.
        WaitForSingleObject(change, std::min<DWORD>(1000, timeoutMs - elapsed));
        FindNextChangeNotification(change);
    }
    if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
    return found;
}

DWORD runInMs() {
    const char* seconds = std::getenv("ORBISK_BENCH_RUN_IN_S");
    const long value = seconds ? std::strtol(seconds, nullptr, 10) : 0;
    return value > 0 ? static_cast<DWORD>(value) * 1000 : 3000;
}

// The pointer in the screen's far corner, over no window of the bench's: a pointer resting on
// a control is watched by Wine's themed controls on a timer, which is no cost of the programs'.
void movePointerAway() {
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

void note(const char* what) {
    std::fprintf(stderr, "program-bench: %s\n", what);
    std::fflush(stderr);
}

void fail(const char* what) {
    std::fprintf(stderr, "program-bench: %s\n", what);
    writeMarker("result", std::string("error=") + what + "\n");
}

}  // namespace programbench
