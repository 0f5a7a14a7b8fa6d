// Message pumping, timing, window reading and finding, and taps, shared by the Windows test
// programs and the benchmarks that drive real programs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace winui {

// Which message calls a pump uses. The default is the one the including program is built
// for, so a pump serves its windows as the program's own loop would.
enum class PumpChars { ansi, wide };
constexpr PumpChars kBuildChars = sizeof(TCHAR) == sizeof(wchar_t) ? PumpChars::wide : PumpChars::ansi;

// Each pump serves this thread's messages (sent and posted) until `done` holds or `timeoutMs`
// passes, and is true when `done` held; the bound only turns a hang into a failure. The ...For
// forms serve for about `ms` milliseconds. They differ in what they do with a WM_QUIT they
// meet on the way, and the name says which:
//
// Dropping: thrown away, for tests whose windows post quit messages that are not for the
// test's loop (a destroyed panel posts one).
bool pumpDroppingQuit(const std::function<bool()>& done, DWORD timeoutMs = 20000,
                      PumpChars chars = kBuildChars);
void pumpDroppingQuitFor(DWORD ms, PumpChars chars = kBuildChars);
// Keeping: posted again for the caller, and this round's peeking stops there, for tests that
// look for the quit message themselves afterwards.
bool pumpKeepingQuit(const std::function<bool()>& done, DWORD timeoutMs = 20000,
                     PumpChars chars = kBuildChars);
void pumpKeepingQuitFor(DWORD ms, PumpChars chars = kBuildChars);
// Counting: taken and counted, for tests that check how often a frame asked to end and with
// which code; takeQuitMessages() hands the count over.
bool pumpCountingQuit(const std::function<bool()>& done, DWORD timeoutMs = 20000,
                      PumpChars chars = kBuildChars);
void pumpCountingQuitFor(DWORD ms, PumpChars chars = kBuildChars);

// Every quit message this thread was asked for since the last call: those the counting pumps
// took and those still queued, which it takes too (a destroyed panel's, say, that would end the
// next modal loop). The count, and the exit code of the last one (-1 when none).
struct QuitTally {
    int count;
    int lastCode;
};
QuitTally takeQuitMessages();

// Without serving anything, waits until a message another thread sent to this thread waits to
// be served (so that it is served inside whatever this thread does next); false on time-out.
bool waitForSendToThisThread(DWORD timeoutMs = 10000);

// Milliseconds since an arbitrary start, with sub-millisecond resolution.
double nowMs();

// Threads of a process right now (CreateToolhelp32Snapshot); -1 when they cannot be listed.
int threadsOf(DWORD processId);
int threadsInProcess();
// Processor time a thread has used so far (kernel and user), in milliseconds; -1 when the
// platform gives no thread times.
double threadCpuMs(HANDLE thread);

// What a window shows, each character cut to 8 bits (the tests show ASCII only). They ask by
// message (WM_GETTEXT rather than GetWindowText, which does not ask other threads' windows),
// so they read windows of any thread and of other processes, whose texts Wine hands over as
// UTF-16 whichever call asks; a window that stops answering gives an empty text, not a hang.
std::string classOf(HWND window);
std::string textOf(HWND window);
std::vector<std::string> listLines(HWND list);
// The selected line of a combo box; "<none>" with no selection.
std::string comboSelection(HWND combo);

// Windows found by their class, in this process or another one.
// The first descendant of `parent` of that class, or null.
HWND findDescendant(HWND parent, const char* className);
// The visible top-level windows of a class (and title, when given) that a process owns.
std::vector<HWND> topLevelWindows(DWORD processId, const char* className, const char* title = nullptr);

// Real input, as a user gives it: the pointer moves there, presses and lets go.
void tapAt(int x, int y);

}  // namespace winui
