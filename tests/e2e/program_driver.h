// Driving a real Orbisk program from outside, as a user would: it runs as its own process in
// the same Wine prefix, and the test finds its windows, clicks its buttons, picks its menu
// commands, types keys and reads what its controls and the screen show.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/display/win/gdi_pixels.h"
#include "tests/support/win/win_ui.h"

namespace driver {

// The test waits on the program with winui::pumpDroppingQuit: built without UNICODE, its
// pumps use the ANSI calls, as the desktop program's own loop does.
using winui::nowMs;

// One run of a program.
class Program {
public:
    Program() = default;
    ~Program();  // a program still running at the end of a test is ended
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts `exe` (a Windows path) with the show command SW_SHOWNORMAL.
    bool start(const std::string& exe);
    // The same, with the program held before its first instruction until release(): copies
    // started this way and then released one after another start at the same moment.
    bool startHeld(const std::string& exe);
    void release();
    bool running() const;
    // Waits for the process to end; false on time-out. `code` receives its exit code.
    bool waitForExit(DWORD timeoutMs, DWORD* code);
    DWORD pid() const { return processId; }
    int threads() const;

    // The first top-level window of this process with that class (and title, when given).
    HWND topWindow(const char* className, const char* title = nullptr) const;
    HWND waitForTopWindow(const char* className, const char* title = nullptr,
                          DWORD timeoutMs = 20000) const;

private:
    bool start(const std::string& exe, DWORD creationFlags);
    HANDLE process = nullptr;
    HANDLE heldThread = nullptr;
    DWORD processId = 0;
};

using winui::threadsOf;

// The child (at any depth) with that class and text, or with that control id.
HWND childWithText(HWND parent, const char* className, const char* text);
HWND childWithId(HWND parent, int id);

using winui::classOf;
using winui::comboSelection;
using winui::listLines;
using winui::textOf;

// What a user's click on a push button does.
void click(HWND button);
// What picking a menu item does.
void menuCommand(HWND frame, int id);
// Answers within `timeoutMs` (the window's thread serves its messages).
bool responsive(HWND window, DWORD timeoutMs = 1000);

// Types keys into the foreground window: each entry is a virtual key, pressed in order and
// released in reverse.
void pressChord(const std::vector<WORD>& keys);
bool bringToFront(HWND window);

// The screen's pixels under the client area of `window`, from its top-left corner.
Pixels clientPixels(HWND window, int width, int height);

// The position of a child's window in its parent's client area.
RECT rectInParent(HWND child);

// Runs a command of the machine Wine runs on (a Unix shell command line); true when it ended
// with status 0 within the time-out. `scratchFolder` (a Z: path) receives a mark file.
bool runUnix(const std::string& shellCommand, const std::string& scratchFolder,
             DWORD timeoutMs = 10000);

}  // namespace driver
