#include "bench/programs/program_windows.h"

#include <commctrl.h>

#include <cstring>

#include "base/variant.h"
#include "bench/programs/run_folder.h"
#include "shell/resource_ids.h"

namespace programbench {

namespace {

std::string textOf(HWND window) {
    wchar_t text[256] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 255, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                        &result);
    std::string out;
    for (const wchar_t* p = text; *p; ++p) out.push_back(static_cast<char>(*p & 0xFF));
    return out;
}

std::string classOf(HWND window) {
    char name[128] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct Search {
    DWORD pid;
    const char* className;
    HWND found;
};

BOOL CALLBACK matchTop(HWND window, LPARAM context) {
    auto* s = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s->pid || classOf(window) != s->className || !IsWindowVisible(window)) return TRUE;
    s->found = window;
    return FALSE;
}

BOOL CALLBACK matchChild(HWND window, LPARAM context) {
    auto* s = reinterpret_cast<Search*>(context);
    if (classOf(window) != s->className) return TRUE;
    s->found = window;
    return FALSE;
}

HWND descendant(HWND parent, const char* className) {
    Search s{0, className, nullptr};
    EnumChildWindows(parent, &matchChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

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

// A stylus tap: down and up at the point, then the stylus leaves the screen. A Pocket PC has
// no pointer that rests anywhere; under X the pointer would stay on the tab, and Wine's themed
// tab control then watches it on a 100 ms timer (the pointer's position, the window under it)
// for as long as it stays, which is no cost of the program's.
void tapAt(int x, int y) {
    SetCursorPos(x, y);
    INPUT press[2] = {};
    press[0].type = press[1].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &press[0], sizeof(INPUT));
    Sleep(30);
    SendInput(1, &press[1], sizeof(INPUT));
    Sleep(30);
    movePointerAway();
}

// Taps tab `index` of the program's tab control. Its item rectangles do not cross processes,
// so a twin with the same class, style, size and texts says where the tabs are.
void tapTab(HWND tabs, int index) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    RECT r;
    GetWindowRect(tabs, &r);
    HWND holder = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, -2000, -2000, 400, 400, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    HWND twin = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | TCS_BOTTOM, 0, 0,
                                r.right - r.left, r.bottom - r.top, holder, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    const wchar_t* texts[] = {L"Setup", L"GPS Status"};
    for (int i = 0; i < 2; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(texts[i]);
        SendMessageW(twin, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    RECT tab = {};
    SendMessageW(twin, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&tab));
    DestroyWindow(holder);
    tapAt(r.left + (tab.left + tab.right) / 2, r.top + (tab.top + tab.bottom) / 2);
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
            Search s{pid, "OrbiskClass", nullptr};
            EnumWindows(&matchTop, reinterpret_cast<LPARAM>(&s));
            frame = s.found;
            return frame && descendant(frame, "GpsStausWndClass") && descendant(frame, "GpsSetupWndClass");
        }))
        return false;
    setup = descendant(frame, "GpsSetupWndClass");
    status = descendant(frame, "GpsStausWndClass");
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
    if (!waitFor(10000, [&] { return textOf(button) == "Close GPS"; })) return false;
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
