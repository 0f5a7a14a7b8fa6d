#include "bench/programs/program_windows.h"

#include <cstring>
#include <vector>

#include "base/variant.h"
#include "bench/programs/run_folder.h"
#include "shell/resource_ids.h"
#include "tests/support/win/tab_twin.h"
#include "tests/support/win/win_ui.h"

namespace programbench {

namespace {

template <typename Done>
bool waitFor(DWORD timeoutMs, const Done& done) {
    const DWORD begin = GetTickCount();
    while (!done()) {
        if (GetTickCount() - begin > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

// Picks the entry with exactly this text, as a user picks it from the list.
bool choose(HWND combo, const char* text) {
    std::wstring wide(text, text + std::strlen(text));
    DWORD_PTR index = 0;
    if (!SendMessageTimeoutW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, 2000, &index) ||
        static_cast<LRESULT>(index) == CB_ERR)
        return false;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(combo, CB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, 2000, &result);
    return true;
}

// A stylus tap on tab `index` of the program's tab control (found by its twin), then the
// stylus leaves the screen. A Pocket PC has no pointer that rests anywhere; under X the pointer
// would stay on the tab, and Wine's themed tab control then watches it on a 100 ms timer (the
// pointer's position, the window under it) for as long as it stays, which is no cost of the
// program's.
void tapTab(HWND tabs, int index) {
    winui::TabTwin(tabs, {L"Setup", L"GPS Status"}).tap(index);
    Sleep(30);
    movePointerAway();
}

// The program's controls, as each program lays them out.
constexpr Controls kDesktopControls = {IDC_DESKTOP_PORT_LIST, IDC_DESKTOP_BAUD_LIST,
                                       IDC_DESKTOP_LOG, IDC_DESKTOP_OPEN_CLOSE, IDM_DESKTOP_EXIT};
constexpr Controls kPocketControls = {IDC_POCKET_PORT_LIST, IDC_POCKET_BAUD_LIST, IDC_POCKET_LOG,
                                      IDC_POCKET_OPEN_CLOSE, IDM_POCKET_EXIT};
constexpr int kPocketTabs = IDC_POCKET_TABS;

}  // namespace

Program::~Program() {
    if (!process) return;
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 99);
    CloseHandle(process);
}

bool Program::start(const std::string& exe) {
    if constexpr (!kPocketPc) {
        // No window manager runs on the bed's display: Wine manages the program's windows
        // itself, as the end-to-end tests have it.
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\orbisk-desktop.exe\\X11 Driver",
                            0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
            RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
            RegCloseKey(key);
        }
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info = {};
    std::string commandLine = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return false;
    CloseHandle(info.hThread);
    process = info.hProcess;
    pid = info.dwProcessId;
    if (!waitFor(30000, [&] {
            const std::vector<HWND> frames = winui::topLevelWindows(pid, "OrbiskClass");
            frame = frames.empty() ? nullptr : frames.front();
            return frame && winui::findDescendant(frame, "GpsStausWndClass") &&
                   winui::findDescendant(frame, "GpsSetupWndClass");
        }))
        return false;
    setup = winui::findDescendant(frame, "GpsSetupWndClass");
    status = winui::findDescendant(frame, "GpsStausWndClass");
    log = GetDlgItem(setup, controls().log);
    DWORD_PTR result = 0;
    // Ready for input once its first messages are served, and (Pocket PC) its Setup page
    // is on the screen: a tap before that is lost.
    return SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) && log &&
           waitFor(5000, [&] { return IsWindowVisible(setup) != FALSE; });
}

bool Program::open(const char* port, const char* rate) {
    if (!choose(GetDlgItem(setup, controls().portList), port)) return false;
    if (!choose(GetDlgItem(setup, controls().baudList), rate)) return false;
    Sleep(200);
    HWND button = GetDlgItem(setup, controls().openButton);
    if (!button) return false;
    PostMessageA(button, BM_CLICK, 0, 0);
    if (!waitFor(10000, [&] { return winui::textOf(button) == "Close GPS"; })) return false;
    if constexpr (kPocketPc) {
        Sleep(300);
        tapTab(GetDlgItem(frame, kPocketTabs), 1);
        if (!waitFor(5000, [&] { return IsWindowVisible(status) && !IsWindowVisible(setup); })) return false;
    }
    return true;
}

bool Program::logHas(const std::string& line) const {
    std::wstring wide(line.begin(), line.end());
    DWORD_PTR index = 0;
    return SendMessageTimeoutW(log, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, 2000, &index) &&
           static_cast<LRESULT>(index) != LB_ERR;
}

bool Program::exit() {
    PostMessageA(frame, WM_COMMAND, MAKEWPARAM(controls().exitCommand, 0), 0);
    return WaitForSingleObject(process, 15000) == WAIT_OBJECT_0;
}

const Controls& Program::controls() { return kPocketPc ? kPocketControls : kDesktopControls; }

}  // namespace programbench
