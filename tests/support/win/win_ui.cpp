/*
 * Pumps messages for the calling thread, reads and finds windows, and sends mouse input. One
 * internal loop stands behind the six public pump calls, which differ only in the quit policy they
 * hand it and in whether they wait for a condition or for a time. Counting pumps leave their tally
 * in two file-level variables until takeQuitMessages() collects and resets it, so a test that
 * wants a fresh count takes the old one first. The window searches compare class names through
 * classOf() and titles through textOf().
 */
#include "tests/support/win/win_ui.h"

#include <tlhelp32.h>

namespace winui {

namespace {

// Only the UI thread of a test program pumps while counting quit messages.
int quitsTaken = 0;
int lastQuitCode = -1;

enum class QuitPolicy { drop, keep, count };

// Empties the queue before it asks `done`, so messages already waiting are served even with a
// time-out of 0, and a condition that comes true in the last round still counts as success.
bool pump(const std::function<bool()>& done, DWORD timeoutMs, QuitPolicy quit, PumpChars chars) {
    // Between rounds, wait this long at most for input.
    constexpr DWORD kSliceMs = 5;
    const bool wide = chars == PumpChars::wide;
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (wide ? PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)
                    : PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The break leaves only the peeking loop, so `done` and the time-out are still
                // checked; peeking on would fetch the reposted quit again and again.
                if (quit == QuitPolicy::keep) {
                    PostQuitMessage(static_cast<int>(message.wParam));
                    break;
                }
                // Dropped and counted quits both go on to the next message, so a WM_QUIT is never
                // dispatched.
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
        if (GetTickCount() - start > timeoutMs) return false;
        // With no handles to wait for, this returns on new input or after the slice, so a `done`
        // that depends on something other than messages is still asked again soon.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kSliceMs, QS_ALLINPUT);
    }
}

void pumpFor(DWORD ms, QuitPolicy quit, PumpChars chars) {
    const DWORD start = GetTickCount();
    // The condition itself ends the pump; the extra second keeps the time-out from coming first.
    // For 200 ms, `done` holds at 200 and the bound lies at 1200.
    pump([&] { return GetTickCount() - start >= ms; }, ms + 1000, quit, chars);
}

}  // namespace

bool pumpDroppingQuit(const std::function<bool()>& done, DWORD timeoutMs, PumpChars chars) {
    return pump(done, timeoutMs, QuitPolicy::drop, chars);
}
void pumpDroppingQuitFor(DWORD ms, PumpChars chars) {
    pumpFor(ms, QuitPolicy::drop, chars);
}

bool pumpKeepingQuit(const std::function<bool()>& done, DWORD timeoutMs, PumpChars chars) {
    return pump(done, timeoutMs, QuitPolicy::keep, chars);
}
void pumpKeepingQuitFor(DWORD ms, PumpChars chars) {
    pumpFor(ms, QuitPolicy::keep, chars);
}

bool pumpCountingQuit(const std::function<bool()>& done, DWORD timeoutMs, PumpChars chars) {
    return pump(done, timeoutMs, QuitPolicy::count, chars);
}
void pumpCountingQuitFor(DWORD ms, PumpChars chars) {
    pumpFor(ms, QuitPolicy::count, chars);
}

QuitTally takeQuitMessages() {
    QuitTally tally{quitsTaken, lastQuitCode};
    quitsTaken = 0;
    lastQuitCode = -1;
    MSG message;
    // The filter takes only quit messages and leaves other posted ones queued. These quits come
    // after the counted ones, so their code replaces the last code.
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        ++tally.count;
        tally.lastCode = static_cast<int>(message.wParam);
    }
    return tally;
}

bool waitForSendToThisThread(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    // The high word tells what is in the queue now, the low word only what arrived since the last
    // check. Peeking instead would serve the sent message here, which the caller wants to happen
    // later.
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(5);
    }
    return true;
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
    // The snapshot holds the threads of the whole system, whatever process id it is given, so the
    // owner is compared here.
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId) ++count;
    CloseHandle(snapshot);
    return count;
}

int threadsInProcess() { return threadsOf(GetCurrentProcessId()); }

double threadCpuMs(HANDLE thread) {
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(thread, &created, &ended, &kernel, &user)) return -1;
    auto ms = [](const FILETIME& t) {
        // FILETIME counts units of 100 ns, 10,000 to the millisecond: 25,000 units give 2.5 ms.
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

namespace {

std::string narrow(const wchar_t* wide) {
    std::string s;
    for (; *wide; ++wide) s.push_back(static_cast<char>(*wide));
    return s;
}

// Room for any line the tests' lists hold. A fixed buffer rather than one sized by
// LB_GETTEXTLEN: a live list (the setup log) may change an entry between the two questions.
constexpr LRESULT kLongestLine = 1023;

}  // namespace

std::string classOf(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 127);
    return narrow(name);
}

std::string textOf(HWND window) {
    wchar_t text[512] = {};
    DWORD_PTR ignored;
    // The buffer starts zeroed, so a time-out leaves an empty string; a text over 510 characters
    // is cut.
    SendMessageTimeoutW(window, WM_GETTEXT, 511, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        5000, &ignored);
    return narrow(text);
}

std::vector<std::string> listLines(HWND list) {
    std::vector<std::string> lines;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
        // An entry that has vanished since the count, or is too long for the buffer, ends the
        // reading; the lines gathered so far are returned.
        if (length == LB_ERR || length > kLongestLine) break;
        wchar_t text[kLongestLine + 1] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        lines.push_back(narrow(text));
    }
    return lines;
}

std::string comboSelection(HWND combo) {
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return "<none>";
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR || length > kLongestLine) return "<bad>";
    wchar_t text[kLongestLine + 1] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return narrow(text);
}

namespace {

struct DescendantSearch {
    const char* className;
    HWND found;
};

BOOL CALLBACK matchDescendant(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<DescendantSearch*>(context);
    if (classOf(window) == search->className) {
        search->found = window;
        // Returning FALSE stops the enumeration, which keeps the first match.
        return FALSE;
    }
    return TRUE;
}

struct TopLevelSearch {
    DWORD process;
    const char* className;
    const char* title;
    std::vector<HWND> found;
};

BOOL CALLBACK matchTopLevel(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<TopLevelSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // The title is asked last, so only visible windows of the right process and class are sent a
    // message.
    if (process == search->process && IsWindowVisible(window) &&
        classOf(window) == search->className && (!search->title || textOf(window) == search->title))
        search->found.push_back(window);
    return TRUE;
}

}  // namespace

HWND findDescendant(HWND parent, const char* className) {
    DescendantSearch search{className, nullptr};
    EnumChildWindows(parent, &matchDescendant, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> topLevelWindows(DWORD processId, const char* className, const char* title) {
    TopLevelSearch search{processId, className, title, {}};
    EnumWindows(&matchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void tapAt(int x, int y) {
    SetCursorPos(x, y);
    INPUT press[2] = {};
    press[0].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].type = INPUT_MOUSE;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // The button events carry no position and act where SetCursorPos left the pointer. Press and
    // release go out in separate calls to leave 30 ms between them.
    SendInput(1, &press[0], sizeof(INPUT));
    Sleep(30);
    SendInput(1, &press[1], sizeof(INPUT));
}

}  // namespace winui
