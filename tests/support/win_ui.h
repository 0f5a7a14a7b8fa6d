// Message pumping, timing and window reading shared by the Windows test programs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace winui {

// What a pump does with a WM_QUIT it meets on the way.
enum class QuitPolicy {
    drop,   // thrown away: the quit messages destroyed panels post are not for the test's loop
    keep,   // posted again for the caller, and this round's peeking stops there
    count,  // taken and counted; takeQuitTally() hands the count over
};

// Which message calls the pump uses. The default is the one the including program is built
// for, so a pump serves its windows as the program's own loop would.
enum class PumpChars { ansi, wide };
constexpr PumpChars kBuildChars = sizeof(TCHAR) == sizeof(wchar_t) ? PumpChars::wide : PumpChars::ansi;

// Serves this thread's messages (sent and posted) until `done` holds or `timeoutMs` passes;
// true when `done` held. The bound only turns a hang into a failure. Between rounds it waits
// at most `sliceMs` for input.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000,
               QuitPolicy quit = QuitPolicy::drop, PumpChars chars = kBuildChars,
               DWORD sliceMs = 5);

// Serves messages for about `ms` milliseconds, as pumpUntil does.
void pumpFor(DWORD ms, QuitPolicy quit = QuitPolicy::drop, PumpChars chars = kBuildChars,
             DWORD sliceMs = 5);

// The quit messages that pumps with QuitPolicy::count took since the last call, and the exit
// code of the last one (-1 when none).
struct QuitTally {
    int count;
    int lastCode;
};
QuitTally takeQuitTally();

// Milliseconds since an arbitrary start, with sub-millisecond resolution.
double nowMs();

// Threads of a process right now (CreateToolhelp32Snapshot); -1 when they cannot be listed.
int threadsOf(DWORD processId);
int threadsInProcess();

// A window's class name, each character cut to 8 bits (the tests show ASCII only).
std::string classOf(HWND window);

}  // namespace winui
