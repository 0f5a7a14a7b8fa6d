/*
 * Starts a program as its own process and works it from outside: windows are found by process id,
 * class, text or control id, and input goes in as posted messages or synthetic keystrokes. Program
 * owns the process handle and, after a held start, the main thread's handle; its window searches
 * rely on the process id that a successful start stores. Waiting for an exit, a window, the
 * foreground or a Unix command hands a condition and a time-out to winui::pumpDroppingQuit, which
 * tests the condition again until it holds.
 */
#include "tests/e2e/program_driver.h"

#include <cstdio>

namespace driver {

Program::~Program() {
    // A program still held is resumed here so that its thread handle gets closed too; it may run
    // briefly before it is terminated below.
    release();
    if (!process) return;
    if (running()) {
        TerminateProcess(process, 99);
        // TerminateProcess returns before the process is gone, so up to 5 s are allowed for it to
        // end.
        WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
}

bool Program::start(const std::string& exe) { return start(exe, 0); }

bool Program::startHeld(const std::string& exe) { return start(exe, CREATE_SUSPENDED); }

void Program::release() {
    if (!heldThread) return;
    ResumeThread(heldThread);
    CloseHandle(heldThread);
    // Clearing the handle makes a second release(), such as the destructor's, do nothing.
    heldThread = nullptr;
}

bool Program::start(const std::string& exe, DWORD creationFlags) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info = {};
    // The quotes keep a path with spaces together as the program's first argument.
    std::string commandLine = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, creationFlags, nullptr,
                        nullptr, &startup, &info))
        return false;
    if (creationFlags & CREATE_SUSPENDED)
        heldThread = info.hThread;
    else
        CloseHandle(info.hThread);
    process = info.hProcess;
    processId = info.dwProcessId;
    return true;
}

bool Program::running() const {
    // A zero time-out only polls: WAIT_TIMEOUT means the process has not ended. Without a process
    // the answer is false.
    return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

bool Program::waitForExit(DWORD timeoutMs, DWORD* code) {
    if (!process) return false;
    const bool ended = winui::pumpDroppingQuit([&] { return !running(); }, timeoutMs);
    // After a time-out `code` keeps the caller's value.
    if (ended && code) GetExitCodeProcess(process, code);
    return ended;
}

int Program::threads() const { return threadsOf(processId); }

namespace {
struct TopSearch {
    DWORD pid;
    const char* className;
    const char* title;
    HWND found;
};
BOOL CALLBACK matchTop(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<TopSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->pid) return TRUE;
    if (classOf(window) != search->className) return TRUE;
    if (search->title && textOf(window) != search->title) return TRUE;
    search->found = window;
    // FALSE stops the enumeration at the first match; EnumWindows then returns FALSE as well, so
    // topWindow reads `found` instead of that result.
    return FALSE;
}
}  // namespace

HWND Program::topWindow(const char* className, const char* title) const {
    TopSearch search{processId, className, title, nullptr};
    EnumWindows(&matchTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND Program::waitForTopWindow(const char* className, const char* title, DWORD timeoutMs) const {
    HWND found = nullptr;
    // Each try stores its result in `found`, so after a time-out the caller gets the last one:
    // null, or a window that exists but is still hidden.
    winui::pumpDroppingQuit(
        [&] { return (found = topWindow(className, title)) != nullptr && IsWindowVisible(found); },
        timeoutMs);
    return found;
}

namespace {
// A null className selects the search by id; otherwise id is ignored, and a null text accepts any
// text.
struct ChildSearch {
    const char* className;
    const char* text;
    int id;
    HWND found;
};
BOOL CALLBACK matchChild(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<ChildSearch*>(context);
    if (search->className) {
        // Class names are compared without case, so "Button" also finds "BUTTON"; the text must
        // match exactly.
        if (_stricmp(classOf(window).c_str(), search->className) != 0) return TRUE;
        if (search->text && textOf(window) != search->text) return TRUE;
    } else if (GetDlgCtrlID(window) != search->id) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}
}  // namespace

HWND childWithText(HWND parent, const char* className, const char* text) {
    ChildSearch search{className, text, 0, nullptr};
    EnumChildWindows(parent, &matchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND childWithId(HWND parent, int id) {
    ChildSearch search{nullptr, nullptr, id, nullptr};
    EnumChildWindows(parent, &matchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Posting returns at once, so a handler that runs long or opens a modal dialog does not block the
// test; callers wait for the effect themselves.
void click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

// A zero high word and a zero lParam mark the command as coming from a menu.
void menuCommand(HWND frame, int id) { PostMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

bool responsive(HWND window, DWORD timeoutMs) {
    DWORD_PTR result = 0;
    // WM_NULL asks nothing of the window, so a nonzero result only shows that its thread processed
    // a message in time.
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result) != 0;
}

void pressChord(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down = {};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        INPUT up = {};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *it;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    // One call keeps other input from slipping in between: Ctrl and S go in as Ctrl down, S down,
    // S up, Ctrl up.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool bringToFront(HWND window) {
    SetForegroundWindow(window);
    return winui::pumpDroppingQuit([&] { return GetForegroundWindow() == window; }, 5000);
}

Pixels clientPixels(HWND window, int width, int height) {
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    Surface surface(screen, width, height);
    // Copying from the screen, not from the window's own DC, also picks up whatever covers the
    // window.
    BitBlt(surface.dc(), 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return surface.read();
}

RECT rectInParent(HWND child) {
    RECT r = {};
    GetWindowRect(child, &r);
    // The RECT is converted as two points: a corner at screen (110, 220) with the parent's client
    // origin at (100, 200) becomes (10, 20).
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool runUnix(const std::string& shellCommand, const std::string& scratchFolder, DWORD timeoutMs) {
    // Wine starts programs of its host system too, but hands back no handle that tells when
    // they end: the command leaves a mark in the scratch folder (a Z: path) when it is done.
    static unsigned sequence = 0;
    char name[64];
    std::snprintf(name, sizeof name, "\\unix-%08lx-%u.done", GetCurrentProcessId(), ++sequence);
    const std::string mark = scratchFolder + name;
    // Dropping the two characters of the drive turns Z:\tmp\a.done into /tmp/a.done once the
    // slashes are changed.
    std::string unixMark = mark.substr(2);
    for (char& c : unixMark)
        if (c == '\\') c = '/';
    // A mark left by an earlier process with the same id would otherwise count as this command's
    // end.
    DeleteFileA(mark.c_str());
    // The command sits inside double quotes, so it has to do its own quoting with single ones.
    std::string commandLine =
        "Z:\\bin\\sh -c \"" + shellCommand + "; echo $? > " + unixMark + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    std::string status;
    const bool ended = winui::pumpDroppingQuit(
        [&] {
            HANDLE h = CreateFileA(mark.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                return false;
            char text[16] = {};
            DWORD n = 0;
            ReadFile(h, text, sizeof text - 1, &n, nullptr);
            CloseHandle(h);
            // The shell creates the file before echo writes to it, so an empty mark means not
            // finished yet.
            if (n == 0)
                return false;
            status = text;
            return true;
        },
        timeoutMs);
    DeleteFileA(mark.c_str());
    // Tests for a leading "0": echo writes "0" and a line end on success, while statuses such as
    // 10 or 127 start with another digit.
    return ended && status.rfind("0", 0) == 0;
}

}  // namespace driver
