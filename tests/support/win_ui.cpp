/*
 * Runs a thread's message loop until a condition holds or a bound passes, and reads clocks, thread
 * counts and window class names. pumpFor is pumpUntil with the clock as its condition. Quits met
 * under the count policy collect in two file-level variables, which takeQuitTally reads and
 * resets. They have no lock, so counting and taking the tally belong on one thread.
 */
#include "tests/support/win_ui.h"

#include <tlhelp32.h>

namespace winui {

namespace {
// Only the UI thread of a test program pumps with QuitPolicy::count.
int quitsTaken = 0;
int lastQuitCode = -1;
}  // namespace

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs, QuitPolicy quit,
               PumpChars chars, DWORD sliceMs) {
    const bool wide = chars == PumpChars::wide;
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (wide ? PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)
                    : PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (quit == QuitPolicy::keep) {
                    // The break matters: peeking again would return the reposted quit at once, and
                    // this loop would never reach done() or the time-out.
                    PostQuitMessage(static_cast<int>(message.wParam));
                    break;
                }
                if (quit == QuitPolicy::count) {
                    ++quitsTaken;
                    lastQuitCode = static_cast<int>(message.wParam);
                }
                continue;
            }
            TranslateMessage(&message);
            if (wide)
                DispatchMessageW(&message);
            else
                DispatchMessageA(&message);
        }
        if (done()) return true;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32.
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, sliceMs, QS_ALLINPUT);
    }
}

void pumpFor(DWORD ms, QuitPolicy quit, PumpChars chars, DWORD sliceMs) {
    const DWORD start = GetTickCount();
    // The extra second lets the condition end the wait before the time-out does.
    pumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000, quit, chars, sliceMs);
}

QuitTally takeQuitTally() {
    const QuitTally tally{quitsTaken, lastQuitCode};
    quitsTaken = 0;
    lastQuitCode = -1;
    return tally;
}

double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int threadsOf(DWORD processId) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    // The snapshot holds the threads of the whole system, hence the owner test.
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId) ++count;
    CloseHandle(snapshot);
    return count;
}

int threadsInProcess() { return threadsOf(GetCurrentProcessId()); }

std::string classOf(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 127);
    std::string narrow;
    for (const wchar_t* c = name; *c; ++c) narrow.push_back(static_cast<char>(*c));
    return narrow;
}

}  // namespace winui
