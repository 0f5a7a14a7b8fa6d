// The Windows half of tools/program-bench.sh: it drives a real Orbisk program on the test bed as
// a user would (port and bit rate chosen in the combo boxes, "Open GPS" pressed, on Pocket PC the
// "GPS Status" tab tapped), and measures from outside what the user would see:
//   - cycles decoded: each cycle's RMC, as the simulator's stamp file names it, looked for in
//     the program's sentence log (one LB_FINDSTRINGEXACT per cycle, which Wine carries between
//     processes and the list box answers by itself);
//   - latency: the screen under the status view's time text, polled as fast as Wine hands
//     pixels over, and each new time matched with the stamp of the RMC that carried it.
// The script measures CPU time and memory from /proc; the two sides meet through marker files
// in a run folder. CPU is read over a quiet pass in which this side only sleeps; counting and
// polling follow in a watched pass of the same length.
//
//   program-bench-<variant>.exe program <program.exe> <COMn> <rate> <seconds> <run folder> <stamps|->
//     (- for a silent line: the quiet pass only)
//   program-bench-<variant>.exe bare <COMn> <rate> <seconds> <run folder>
//   program-bench-<variant>.exe floor <COMn> <rate> <seconds> <run folder>
//
// Markers written here: started (the frame is up, or the bare loop's port is open), cpu-begin
// and cpu-end (around the quiet pass; the bare loop's mark its reading phase, which the script
// runs side by side with a program's quiet pass), result (key=value lines), closed;
// missing-<cycle> with the RMC of each of the first few cycles that neither the log nor the
// view showed. Awaited
// from the script: go (open the port), exit (end the program, or the bare loop, once the script
// has read its last figures).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/variant.h"
#include "celayer/win/platform.h"
#include "display/win/status_renderer.h"
#include "nmea/gps_fix.h"
#include "nmea/nmea_decoder.h"
#include "shell/resource_ids.h"
#include "tests/display/win/gdi_pixels.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Time and the run folder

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
void writeMarker(const char* name, const std::string& text = "") {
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
bool awaitMarker(const char* name, DWORD timeoutMs = 60000) {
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

// ---------------------------------------------------------------------------------------------
// The simulator's stamps: "<cycle> <ns> <lost bytes 0|1> <RMC up to its checksum>" per line.

struct Cycle {
    long number = 0;
    std::int64_t stampNs = 0;
    bool damaged = false;
    std::string rmc;
    int secondOfDay = -1;  // its UTC time, -1 when it has none
};

int secondOfDayOf(const std::string& rmc) {
    // "$GPRMC,hhmmss.sss,..."
    const std::size_t comma = rmc.find(',');
    if (comma == std::string::npos || rmc.size() < comma + 7) return -1;
    int digits[6];
    for (int i = 0; i < 6; ++i) {
        const char c = rmc[comma + 1 + i];
        if (c < '0' || c > '9') return -1;
        digits[i] = c - '0';
    }
    return (digits[0] * 10 + digits[1]) * 3600 + (digits[2] * 10 + digits[3]) * 60 + digits[4] * 10 +
           digits[5];
}

class StampReader {
public:
    explicit StampReader(const std::string& path) {
        file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~StampReader() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    bool ok() const { return file != INVALID_HANDLE_VALUE; }
    // The cycles stamped since the last call.
    std::vector<Cycle> take() {
        std::vector<Cycle> cycles;
        char buffer[8192];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) pending.append(buffer, got);
        std::size_t begin = 0;
        for (std::size_t end; (end = pending.find('\n', begin)) != std::string::npos; begin = end + 1) {
            const std::string line = pending.substr(begin, end - begin);
            Cycle c;
            long long ns = 0;
            int damaged = 0, used = 0;
            if (std::sscanf(line.c_str(), "%ld %lld %d %n", &c.number, &ns, &damaged, &used) < 3) continue;
            c.stampNs = ns;
            c.damaged = damaged != 0;
            c.rmc = line.substr(static_cast<std::size_t>(used));
            c.secondOfDay = secondOfDayOf(c.rmc);
            cycles.push_back(c);
        }
        pending.erase(0, begin);
        return cycles;
    }

private:
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string pending;
};

// ---------------------------------------------------------------------------------------------
// Looking at and driving the program's windows from outside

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
struct Controls {
    int portList, baudList, log, openButton, exitCommand;
};
constexpr Controls kDesktopControls = {IDC_DESKTOP_PORT_LIST, IDC_DESKTOP_BAUD_LIST,
                                       IDC_DESKTOP_LOG, IDC_DESKTOP_OPEN_CLOSE, IDM_DESKTOP_EXIT};
constexpr Controls kPocketControls = {IDC_POCKET_PORT_LIST, IDC_POCKET_BAUD_LIST, IDC_POCKET_LOG,
                                      IDC_POCKET_OPEN_CLOSE, IDM_POCKET_EXIT};
constexpr int kPocketTabs = IDC_POCKET_TABS;

class Program {
public:
    ~Program() {
        if (!process) return;
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 99);
        CloseHandle(process);
    }

    bool start(const std::string& exe) {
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

    bool open(const char* port, const char* rate) {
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

    bool logHas(const std::string& line) const {
        std::wstring wide(line.begin(), line.end());
        DWORD_PTR index = 0;
        return SendMessageTimeoutW(log, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, 2000, &index) &&
               static_cast<LRESULT>(index) != LB_ERR;
    }

    bool exit() {
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(controls().exitCommand, 0), 0);
        return WaitForSingleObject(process, 15000) == WAIT_OBJECT_0;
    }

    static const Controls& controls() { return kPocketPc ? kPocketControls : kDesktopControls; }

    HANDLE process = nullptr;
    DWORD pid = 0;
    HWND frame = nullptr, setup = nullptr, status = nullptr, log = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The time text's pixels, as the program's own renderer draws them for each second of the day

std::uint64_t hashOf(const std::uint32_t* values, int width, int height, int stride) {
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            h ^= values[static_cast<std::size_t>(y) * stride + x] & 0xFFFFFFu;
            h *= 1099511628211ull;
        }
    return h;
}

std::string withChecksum(const std::string& body) {
    unsigned sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r", sum);
    return body + tail;
}

class TimeSignatures {
public:
    TimeSignatures(int width, int height) : width(width), height(height) {
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP, -2000, -2000, width, height, nullptr, nullptr,
                                 GetModuleHandle(nullptr), nullptr);
        renderer.attach(GetModuleHandle(nullptr), window);
        // Where the time is drawn: the pixels that differ between times differing in every digit.
        const Pixels a = draw(0), b = draw(11 * 3600 + 11 * 60 + 11), c = draw(22 * 3600 + 59 * 60 + 59);
        box.left = width;
        box.top = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (a.at(x, y) != b.at(x, y) || a.at(x, y) != c.at(x, y)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
    }
    ~TimeSignatures() {
        renderer.detach();
        DestroyWindow(window);
    }
    bool found() const { return box.right > box.left; }
    RECT region() const { return box; }

    // Learns the look of every second in [first, first + count) (wrapping at midnight).
    void learn(int first, int count) {
        for (int i = 0; i < count; ++i) {
            const int second = (first + i) % 86400;
            if (known.count(second)) continue;
            known[second] = true;
            const Pixels p = draw(second);
            const int w = box.right - box.left, h = box.bottom - box.top;
            bySignature[hashOf(&p.values[static_cast<std::size_t>(box.top) * p.width + box.left], w, h, p.width)] =
                second;
        }
    }
    // The second of the day these pixels show, or -1.
    int secondOf(std::uint64_t signature) const {
        auto it = bySignature.find(signature);
        return it == bySignature.end() ? -1 : it->second;
    }

private:
    Pixels draw(int second) {
        char body[128];
        std::snprintf(body, sizeof body, "$GPRMC,%02d%02d%02d.000,A,2501.8000,N,12130.6000,E,12.0,90.0,211226,,,A",
                      second / 3600, second / 60 % 60, second % 60);
        GpsFix fix{};
        NmeaDecoder decoder;
        // Pocket PC takes an RMC only after a whole satellite cycle.
        for (const std::string& line :
             {withChecksum("$GPGSV,1,1,03,05,45,090,40,12,30,200,35,24,10,300,20"), withChecksum(body)})
            decoder.decode(line.c_str(), static_cast<int>(line.size()), &fix);
        renderer.setPortOpen(1);
        renderer.setFix(&fix);
        renderer.render();
        HDC screen = GetDC(nullptr);
        Surface surface(screen, width, height);
        ReleaseDC(nullptr, screen);
        renderer.present(surface.dc());
        renderer.setFix(nullptr);
        return surface.read();
    }

    int width, height;
    HWND window = nullptr;
    StatusRenderer renderer;
    RECT box = {};
    std::unordered_map<std::uint64_t, int> bySignature;
    std::map<int, bool> known;
};

// A small part of the screen, read as often as Wine hands it over.
class ScreenRegion {
public:
    ScreenRegion(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {
        screen = GetDC(nullptr);
        memory = CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // rows from the top
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* data = nullptr;
        bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &data, nullptr, 0);
        bits = static_cast<const std::uint32_t*>(data);
        previous = SelectObject(memory, bitmap);
    }
    ~ScreenRegion() {
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    std::uint64_t grab() {
        BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY);
        GdiFlush();
        return hashOf(bits, width, height, width);
    }

private:
    int x, y, width, height;
    HDC screen, memory;
    HBITMAP bitmap;
    HGDIOBJ previous;
    const std::uint32_t* bits = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The passes

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

struct Count {
    long sent = 0, decoded = 0, damaged = 0;
    std::vector<Cycle> missing;  // never seen in the log
    double longestRoundMs = 0;   // between two looks at the log
    bool searchBroken = false;
    // From an RMC's last byte on the line to the log found holding it, for each cycle found
    // (looked for every 25 ms, so each sample is up to a round late).
    std::vector<double> logLatencyMs;
};

// How long after the watched pass a cycle stamped in it may still be found, in the log or on the
// screen.
constexpr std::int64_t kSettleNs = 2000000000;

// Counts the cycles stamped in [begin, end) whose RMC reaches the log, and keeps every cycle
// read in `all`. The log shows lines in the order received, so once a later cycle is there an
// earlier one still missing never came; each cycle is asked about until that is settled (or,
// after the end, for kSettleNs more). The log can skip a line the fix still got: a batch longer
// than the log's 101 entries (a second's lines at a fast rate) leaves only its newest lines to
// be seen. So the caller also asks the status view. A cycle missing here is only noted:
// reading the whole log now would send the program's user-interface thread two hundred
// messages in the middle of the pass being measured.
Count countDecoded(const Program& program, StampReader& stamps, std::int64_t begin, std::int64_t end,
                   std::vector<Cycle>* all) {
    Count count;
    // A line that cannot be there must not be found: the search really searches.
    if (program.logHas("$GPRMC,not a sentence")) count.searchBroken = true;
    std::deque<Cycle> pending;
    const std::int64_t settle = end + kSettleNs;
    std::int64_t previous = nowNs();
    for (;;) {
        const std::int64_t now = nowNs();
        count.longestRoundMs = std::max(count.longestRoundMs, static_cast<double>(now - previous) / 1e6);
        previous = now;
        for (Cycle& c : stamps.take()) {
            all->push_back(c);
            if (c.stampNs < begin || c.stampNs >= end) continue;
            ++count.sent;
            if (c.damaged) ++count.damaged;
            pending.push_back(c);
        }
        auto found = [&] {
            count.logLatencyMs.push_back(static_cast<double>(nowNs() - pending.front().stampNs) / 1e6);
            ++count.decoded;
            pending.pop_front();
        };
        while (!pending.empty()) {
            if (program.logHas(pending.front().rmc)) {
                found();
            } else if (pending.size() > 1 && program.logHas(pending.back().rmc)) {
                // A later one is there. Asked once more, as a batch of lines may have come in
                // between the two questions, the earlier one is there now or never came.
                if (program.logHas(pending.front().rmc)) {
                    found();
                    continue;
                }
                count.missing.push_back(pending.front());
                pending.pop_front();
            } else {
                break;
            }
        }
        if (now >= settle || (now >= end && pending.empty())) {
            count.missing.insert(count.missing.end(), pending.begin(), pending.end());
            break;
        }
        // At 115200 bit/s the log's 101 entries hold about half a second of lines.
        Sleep(25);
    }
    return count;
}

// The counting, on a thread of its own beside the pixel poller, so that neither waits for
// the other.
struct CountingJob {
    const Program* program;
    StampReader* stamps;
    std::int64_t begin, end;
    std::vector<Cycle> cycles;
    Count count;
    static DWORD WINAPI run(void* context) {
        auto* job = static_cast<CountingJob*>(context);
        job->count = countDecoded(*job->program, *job->stamps, job->begin, job->end, &job->cycles);
        return 0;
    }
};

struct Change {
    std::int64_t ns;
    std::uint64_t signature;
};

struct Polling {
    std::vector<Change> changes;
    long grabs = 0;
    double grabMedianUs = 0, grabP99Us = 0;
};

// Polls the time text on the screen until `end`, noting every change of its pixels. One look
// every quarter of a millisecond is fine enough for a figure in milliseconds, and leaves the X
// server (which the program draws through too) mostly to the program.
constexpr std::int64_t kPollPeriodNs = 250000;

Polling pollTimeText(const Program& program, const RECT& box, std::int64_t end) {
    Polling result;
    POINT origin = {0, 0};
    ClientToScreen(program.status, &origin);
    ScreenRegion region(origin.x + box.left, origin.y + box.top, box.right - box.left, box.bottom - box.top);
    std::vector<double> gaps;
    gaps.reserve(1 << 20);
    std::int64_t last = nowNs();
    std::uint64_t shown = region.grab();
    std::int64_t lastMiddle = (last + nowNs()) / 2;  // when the previous grab looked, about
    last = nowNs();
    for (std::int64_t now = last; now < end; now = nowNs()) {
        while (now - last < kPollPeriodNs) {
            YieldProcessor();
            now = nowNs();
        }
        const std::uint64_t signature = region.grab();
        const std::int64_t after = nowNs();
        ++result.grabs;
        if (gaps.size() < gaps.capacity()) gaps.push_back(static_cast<double>(after - last) / 1000.0);
        last = after;
        const std::int64_t middle = (now + after) / 2;
        if (signature != shown) {
            // The change happened between the previous look and this one: take the middle.
            result.changes.push_back({(lastMiddle + middle) / 2, signature});
            shown = signature;
        }
        lastMiddle = middle;
    }
    result.grabMedianUs = percentile(gaps, 0.5);
    result.grabP99Us = percentile(gaps, 0.99);
    return result;
}

struct Latency {
    std::vector<double> ms;
    long unrecognised = 0;
    std::vector<const Cycle*> shown;  // the cycles whose time the view showed
};

// Each change to a new second, matched with the newest cycle of that second stamped before it.
// Cycles stamped from `end` on count as shown but give no latency sample.
Latency latencyOf(const std::vector<Change>& changes, const std::vector<Cycle>& cycles,
                  const TimeSignatures& signatures, std::int64_t end) {
    Latency result;
    std::unordered_map<int, std::vector<const Cycle*>> bySecond;  // each in stamp order
    for (const Cycle& c : cycles) bySecond[c.secondOfDay].push_back(&c);
    for (const Change& change : changes) {
        const int second = signatures.secondOf(change.signature);
        const Cycle* carrier = nullptr;
        if (second >= 0)
            for (const Cycle* c : bySecond[second])
                if (c->stampNs <= change.ns) carrier = c;
        if (!carrier) {
            ++result.unrecognised;  // caught mid-copy, or something else drawn there
            continue;
        }
        if (carrier->stampNs < end) result.ms.push_back(static_cast<double>(change.ns - carrier->stampNs) / 1e6);
        result.shown.push_back(carrier);
    }
    return result;
}

// A silent line: nothing is sent, so there is nothing to count or to see; only the quiet pass.
int watchSilentLine(Program& program, double seconds) {
    Sleep(3000);
    note("quiet pass, silent line");
    writeMarker("cpu-begin");
    Sleep(static_cast<DWORD>(seconds * 1000));
    writeMarker("cpu-end");
    writeMarker("result", "sent=0\ndecoded=0\ndamaged=0\n");
    awaitMarker("exit");
    const bool exited = program.exit();
    writeMarker("closed", exited ? "exit\n" : "terminated\n");
    return 0;
}

int runProgram(const std::string& exe, const std::string& port, const std::string& rate, double seconds,
               const std::string& stampPath) {
    movePointerAway();
    Program program;
    if (!program.start(exe)) {
        fail("the program did not come up");
        return 1;
    }
    writeMarker("started", std::to_string(program.pid) + "\n");
    if (!awaitMarker("go")) return 1;
    note("opening the port");
    if (!program.open((port + ":").c_str(), rate.c_str())) {
        fail("could not open the port in the program");
        return 1;
    }
    movePointerAway();
    if (stampPath == "-") return watchSilentLine(program, seconds);
    StampReader stamps(stampPath);
    if (!stamps.ok()) {
        fail("no stamp file");
        return 1;
    }
    // Let the stream settle: the first cycles after the open, and the first redraws.
    Sleep(3000);
    stamps.take();

    // The quiet pass: the script reads the CPU times while this side only sleeps.
    note("quiet pass");
    writeMarker("cpu-begin");
    Sleep(static_cast<DWORD>(seconds * 1000));
    writeMarker("cpu-end");
    const std::vector<Cycle> quiet = stamps.take();

    note("learning the time text");
    RECT client;
    GetClientRect(program.status, &client);
    TimeSignatures signatures(client.right, client.bottom);
    if (!signatures.found()) {
        fail("the renderer draws no time");
        return 1;
    }
    // Every second the next pass can show: from the newest stamp on, at the pace the quiet
    // pass saw (fast streams move one second a cycle), with room for the time spent learning.
    const double cyclesPerSecond = std::max(1.0, static_cast<double>(quiet.size()) / seconds);
    const int ahead = static_cast<int>(cyclesPerSecond * (seconds + 5) * 1.3) + 30;
    const int from = !quiet.empty() && quiet.back().secondOfDay >= 0 ? quiet.back().secondOfDay : 0;
    signatures.learn((from + 86400 - 30) % 86400, ahead + 30);

    // The watched pass: cycles counted in the log on one thread, the screen polled on this one.
    note("watched pass");
    std::vector<Cycle> cycles = stamps.take();
    CountingJob job{&program, &stamps, nowNs(), 0, {}, {}};
    job.end = job.begin + static_cast<std::int64_t>(seconds * 1e9);
    HANDLE counter = CreateThread(nullptr, 0, &CountingJob::run, &job, 0, nullptr);
    if (!counter) {
        fail("cannot start the counting thread");
        return 1;
    }
    // The screen is watched as long as the log, so a cycle stamped late in the pass can be
    // seen on either.
    const Polling polling = pollTimeText(program, signatures.region(), job.end + kSettleNs);
    WaitForSingleObject(counter, INFINITE);
    CloseHandle(counter);
    if (job.count.searchBroken) {
        fail("the log search finds what is not there");
        return 1;
    }
    cycles.insert(cycles.end(), job.cycles.begin(), job.cycles.end());
    const Latency latency = latencyOf(polling.changes, cycles, signatures, job.end);

    // Decoded: its RMC reached the log, or the view showed its time.
    Count& count = job.count;
    long onlyShown = 0;
    long neither = 0;
    for (const Cycle& m : count.missing) {
        const bool shown = std::any_of(latency.shown.begin(), latency.shown.end(),
                                       [&](const Cycle* c) { return c->number == m.number; });
        if (shown) {
            ++onlyShown;
        } else if (++neither <= 5) {
            const std::string name = "missing-" + std::to_string(m.number);
            writeMarker(name.c_str(), m.rmc + "\n");
        }
    }
    count.decoded += onlyShown;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "sent=%ld\ndecoded=%ld\ndamaged=%ld\nlatency_samples=%zu\nlatency_median_ms=%.2f\n"
                  "latency_p90_ms=%.2f\nlatency_min_ms=%.2f\nlatency_max_ms=%.2f\nchanges=%zu\nunrecognised=%ld\n"
                  "grab_median_us=%.0f\ngrab_p99_us=%.0f\nnot_in_log=%ld\nlog_round_max_ms=%.0f\n"
                  "log_latency_samples=%zu\nlog_latency_median_ms=%.0f\nlog_latency_p90_ms=%.0f\n",
                  count.sent, count.decoded, count.damaged, latency.ms.size(), percentile(latency.ms, 0.5),
                  percentile(latency.ms, 0.9), percentile(latency.ms, 0.0), percentile(latency.ms, 1.0),
                  polling.changes.size(), latency.unrecognised, polling.grabMedianUs, polling.grabP99Us,
                  onlyShown, count.longestRoundMs, count.logLatencyMs.size(),
                  percentile(count.logLatencyMs, 0.5), percentile(count.logLatencyMs, 0.9));
    writeMarker("result", text);
    awaitMarker("exit");
    const bool exited = program.exit();
    writeMarker("closed", exited ? "exit\n" : "terminated\n");
    return 0;
}

// The port opened as the programs open it (through the same layer, so Pocket PC reads with
// the Windows CE read semantics): 2048-byte queues, 8N1, the programs' time-outs (the desktop's
// 100 ms ones; none on Pocket PC, whose reads wait for their byte).
HANDLE openPortAsThePrograms(const std::string& port, long rate) {
    const std::string device = port + ":";
    TCHAR path[32] = {};
    for (std::size_t i = 0; i < device.size() && i + 1 < 32; ++i) path[i] = static_cast<TCHAR>(device[i]);
    HANDLE h = platform::openDevice(path);
    if (h == INVALID_HANDLE_VALUE) return h;
    SetupComm(h, 2048, 2048);
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.fBinary = TRUE;
    dcb.ByteSize = 8;
    dcb.fParity = FALSE;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.BaudRate = static_cast<DWORD>(rate);
    SetCommState(h, &dcb);
    COMMTIMEOUTS timeouts = {};
    if constexpr (!platform::kClosingReleasesReads) timeouts = {100, 100, 100, 100, 100};
    platform::setCommTimeouts(h, &timeouts);
    return h;
}

// What the yardstick and the floor's reader count, written by the reading thread alone.
struct ReadCounts {
    std::atomic<long> bytes{0}, lines{0};
};

// Reads one byte per call exactly as the programs' reader does (an empty read, the desktop's
// idle time-out, asks the device whether it is still there) and hands each byte to `take`,
// until `stop` is set and the read released; no clock, no look at the run folder.
template <typename Take>
void readUntilStopped(HANDLE h, const std::atomic<bool>& stop, ReadCounts& counts, Take take) {
    char byte;
    while (!stop.load(std::memory_order_relaxed)) {
        DWORD got = 0;
        const BOOL ok = platform::readFile(h, &byte, 1, &got);
        if (ok && got == 1) {
            counts.bytes.store(counts.bytes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            if (byte == '\n')
                counts.lines.store(counts.lines.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            take(byte);
            continue;
        }
        DWORD errors = 0;
        COMSTAT status = {};
        if ((!ok || !ClearCommError(h, &errors, &status)) && !stop.load()) Sleep(100);
    }
}

// The passes of the yardstick and the floor, on a thread of their own while the reader reads:
// a 3-second run-in, cpu-begin, `seconds` counted, cpu-end, and reading on as before until the
// script says exit (or a minute has passed), so that the script's closing reading of the CPU
// time finds it still running. Gives the bytes and lines of the counted seconds.
void markThePasses(double seconds, ReadCounts& counts, long& bytes, long& lines) {
    Sleep(3000);
    const long bytesBefore = counts.bytes.load(), linesBefore = counts.lines.load();
    writeMarker("cpu-begin");
    Sleep(static_cast<DWORD>(seconds * 1000));
    bytes = counts.bytes.load() - bytesBefore;
    lines = counts.lines.load() - linesBefore;
    writeMarker("cpu-end");
    awaitMarkerQuietly("exit", 60000);
}

void stopReading(HANDLE h, std::atomic<bool>& stop, HANDLE reader) {
    stop.store(true);
    platform::releaseReads(h);
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
}

void writeReadResult(long bytes, long lines, const std::string& more = "") {
    writeMarker("result", "bytes=" + std::to_string(bytes) + "\nlines=" + std::to_string(lines) + "\n" + more);
}

// The yardstick: the same port opened as the programs open it, read as their reader reads.
struct BareReader {
    HANDLE port;
    std::atomic<bool> stop{false};
    ReadCounts counts;
};

DWORD WINAPI bareReader(void* context) {
    auto& reader = *static_cast<BareReader*>(context);
    readUntilStopped(reader.port, reader.stop, reader.counts, [](char) {});
    return 0;
}

int runBareLoop(const std::string& port, long rate, double seconds) {
    movePointerAway();
    BareReader reader;
    reader.port = openPortAsThePrograms(port, rate);
    if (reader.port == INVALID_HANDLE_VALUE) {
        fail("cannot open the port");
        return 1;
    }
    writeMarker("started");
    HANDLE thread = CreateThread(nullptr, 0, bareReader, &reader, 0, nullptr);
    long bytes = 0, lines = 0;
    markThePasses(seconds, reader.counts, bytes, lines);
    stopReading(reader.port, reader.stop, thread);
    platform::closeDevice(reader.port);
    writeReadResult(bytes, lines);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The floor: the bare loop plus the least window-system work that the programs' announcements
// of fixes bring, with nothing decoded, logged, composed or drawn. At each point the program
// announces (the desktop after each RMC; Pocket PC at the last GSV of a cycle and at the RMC,
// GGA and GSA after it) the reader posts one message to a window of the main thread, unless
// one is still on its way, as the engine relays a fix. The window takes it as the status view
// takes an update: on Pocket PC it signals user activity; and once a cycle, for the relay that
// brings the cycle's RMC (the time the view shows changes every cycle), it invalidates the
// time text's box without erasing, and its paint begins and ends painting. What a program
// spends beyond this floor is its own work; the floor is the window system's price.

constexpr UINT kFloorAnnounce = WM_APP + 1;
constexpr RECT kFloorTimeBox = {8, 8, 120, 24};
std::atomic<bool> floorRelayPosted{false};
std::atomic<bool> floorRmcRelayed{false};

LRESULT CALLBACK floorProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kFloorAnnounce:
            floorRelayPosted.store(false);
            platform::signalUserActivity();
            if (floorRmcRelayed.exchange(false)) InvalidateRect(window, &kFloorTimeBox, FALSE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

// Where the programs announce, told from the sentence's head alone (the simulator sends whole
// cycles in the usual order, GGA, GSA, GSV messages, RMC).
class FloorAnnouncer {
public:
    bool lineEnds(const std::string& line) {
        const std::string type = line.size() >= 6 ? line.substr(3, 3) : "";
        if constexpr (!kPocketPc) return type == "RMC";
        if (type == "GSV") {
            // $GPGSV,<total>,<number>,...
            const std::size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
            if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return false;
            cycleComplete = line.substr(a + 1, b - a - 1) == line.substr(b + 1, c - b - 1);
            return cycleComplete;
        }
        return cycleComplete && (type == "RMC" || type == "GGA" || type == "GSA");
    }

private:
    bool cycleComplete = false;
};

struct FloorReader {
    HANDLE port;
    HWND window;
    double seconds;
    std::atomic<bool> stop{false};
    ReadCounts counts;
    long bytes = 0, lines = 0;
    std::atomic<long> announced{0};
};

DWORD WINAPI floorReader(void* context) {
    auto& reader = *static_cast<FloorReader*>(context);
    FloorAnnouncer announcer;
    std::string line;
    readUntilStopped(reader.port, reader.stop, reader.counts, [&](char byte) {
        if (byte != '\n') {
            if (line.size() < 200) line += byte;
            return;
        }
        if (announcer.lineEnds(line)) {
            ++reader.announced;
            if (line.compare(3, 3, "RMC") == 0) floorRmcRelayed.store(true);
            if (!floorRelayPosted.exchange(true) && !PostMessage(reader.window, kFloorAnnounce, 0, 0))
                floorRelayPosted.store(false);
        }
        line.clear();
    });
    return 0;
}

// The floor's passes beside its reader and window; at the end it stops the reader and closes
// the window.
DWORD WINAPI floorPasses(void* context) {
    auto& reader = *static_cast<FloorReader*>(context);
    HANDLE thread = CreateThread(nullptr, 0, floorReader, &reader, 0, nullptr);
    markThePasses(reader.seconds, reader.counts, reader.bytes, reader.lines);
    stopReading(reader.port, reader.stop, thread);
    PostMessage(reader.window, WM_CLOSE, 0, 0);
    return 0;
}

int runFloor(const std::string& port, long rate, double seconds) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = floorProcedure;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "OrbiskBenchFloor";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA(windowClass.lpszClassName, "floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                240, 320, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) {
        fail("cannot create the floor's window");
        return 1;
    }
    SetForegroundWindow(window);
    SetFocus(window);
    movePointerAway();
    FloorReader reader;
    reader.port = openPortAsThePrograms(port, rate);
    reader.window = window;
    reader.seconds = seconds;
    if (reader.port == INVALID_HANDLE_VALUE) {
        fail("cannot open the port");
        return 1;
    }
    writeMarker("started");
    HANDLE thread = CreateThread(nullptr, 0, floorPasses, &reader, 0, nullptr);
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_CLOSE && message.hwnd == window) break;
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    platform::closeDevice(reader.port);
    writeReadResult(reader.bytes, reader.lines, "announced=" + std::to_string(reader.announced.load()) + "\n");
    DestroyWindow(window);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "program" && argc == 8) {
        runFolder = argv[6];
        return runProgram(argv[2], argv[3], argv[4], std::atof(argv[5]), argv[7]);
    }
    if ((mode == "bare" || mode == "floor") && argc == 6) {
        runFolder = argv[5];
        return (mode == "bare" ? runBareLoop : runFloor)(argv[2], std::atol(argv[3]), std::atof(argv[4]));
    }
    std::fprintf(stderr,
                 "usage: program-bench program <program.exe> <COMn> <rate> <seconds> <run folder> <stamp file>\n"
                 "       program-bench bare|floor <COMn> <rate> <seconds> <run folder>\n");
    return 2;
}
