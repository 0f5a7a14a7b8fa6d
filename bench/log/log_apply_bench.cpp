// How long one apply of the sentence log takes, under Wine on the test bed: the setup panel as
// the programs have it, shown (its log list box of the log's own style and place), the log
// full at 101 entries, and before each apply one cycle of a real receiver's lines handed to an
// NMEA port as its reader hands them. Timed together: the port's apply (the cycle's lines into
// the list box with redrawing off around them and on after them, which repaints the list's
// scroll bar) and the list's repaint that follows. The programs apply about once a second;
// here the applies come 100 ms apart, each with its own cycle.
//
// Prints the median and 90th percentile of 100 applies, and the visual styles in use: the
// scroll bar is drawn from the theme's pictures when there is one (Wine's own prefixes start
// with its "Light" theme).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/variant.h"
#include "serial/nmea_port.h"
#include "setup/setup_controls.h"
#include "setup/win/setup_panel.h"
#include "tests/support/captures.h"

namespace {

constexpr int kApplies = 100;
constexpr DWORD kApartMs = 100;
constexpr int kPanelWidth = 240, kPanelHeight = 300;

LRESULT CALLBACK frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The theme the system draws controls with, or why there is none.
std::string visualStyles() {
    HMODULE uxtheme = LoadLibraryA("uxtheme.dll");
    if (!uxtheme) return "none (no uxtheme.dll)";
    using IsActive = BOOL(WINAPI*)();
    using ThemeName = HRESULT(WINAPI*)(LPWSTR, int, LPWSTR, int, LPWSTR, int);
    // Through a plain function pointer: a FARPROC's own type is not the function's.
    auto entry = [&](const char* name) {
        return reinterpret_cast<void (*)()>(GetProcAddress(uxtheme, name));
    };
    auto isActive = reinterpret_cast<IsActive>(entry("IsThemeActive"));
    auto themeName = reinterpret_cast<ThemeName>(entry("GetCurrentThemeName"));
    std::string answer = "none";
    if (isActive && isActive()) {
        answer = "on";
        wchar_t file[MAX_PATH] = L"";
        if (themeName && SUCCEEDED(themeName(file, MAX_PATH, nullptr, 0, nullptr, 0))) {
            char narrow[MAX_PATH];
            WideCharToMultiByte(CP_ACP, 0, file, -1, narrow, sizeof narrow, nullptr, nullptr);
            answer += std::string(" (") + narrow + ")";
        }
    }
    FreeLibrary(uxtheme);
    return answer;
}

double millisecondsBetween(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    static const double perMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    return static_cast<double>(to.QuadPart - from.QuadPart) / perMs;
}

// Hands the capture's lines to the port from `next` on, through the end of the next cycle (its
// RMC), going round at the end; the number of lines it logged.
long feedCycle(NmeaPort& port, const std::vector<std::string>& lines, std::size_t& next) {
    const long before = port.linesLogged();
    for (std::size_t fed = 0; fed < lines.size(); ++fed) {
        const std::string& line = lines[next];
        next = (next + 1) % lines.size();
        port.onLine(line.c_str(), static_cast<int>(line.size()));
        if (line.compare(0, 6, "$GPRMC") == 0) break;
    }
    return port.linesLogged() - before;
}

}  // namespace

int main() {
    const std::vector<std::string> lines = captures::readLines("haicom-305N.log");
    if (lines.empty()) {
        std::fprintf(stderr,
                     "log-apply-bench: no capture haicom-305N.log (expected ../shared/data)\n");
        return 1;
    }
    HINSTANCE instance = GetModuleHandle(nullptr);
    WNDCLASSA frameClass = {};
    frameClass.lpfnWndProc = frameProcedure;
    frameClass.hInstance = instance;
    frameClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    frameClass.lpszClassName = "OrbiskLogBenchFrame";
    RegisterClassA(&frameClass);
    HWND frame =
        CreateWindowA(frameClass.lpszClassName, "log apply", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                      kPanelWidth + 16, kPanelHeight + 40, nullptr, nullptr, instance, nullptr);
    SetupPanel panel;
    const RECT place = {0, 0, kPanelWidth, kPanelHeight};
    if (!frame || !panel.create(instance, frame, place)) {
        std::fprintf(stderr, "log-apply-bench: cannot create the setup panel\n");
        return 1;
    }
    ShowWindow(panel.window, SW_SHOW);
    UpdateWindow(frame);
    const HWND list = panel.control(SetupControl::Log);

    NmeaPort port;
    port.logWindow = list;
    std::size_t next = 0;
    while (SendMessage(list, LB_GETCOUNT, 0, 0) < 101) {
        feedCycle(port, lines, next);
        port.applyPendingLog();
    }
    UpdateWindow(list);

    std::vector<double> times;
    long logged = 0;
    for (int i = 0; i < kApplies; ++i) {
        Sleep(kApartMs);
        logged += feedCycle(port, lines, next);
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        port.applyPendingLog();
        UpdateWindow(list);
        QueryPerformanceCounter(&end);
        times.push_back(millisecondsBetween(start, end));
    }
    std::sort(times.begin(), times.end());
    std::printf("%s, %d applies of one cycle's lines (%.1f lines on average), %lu ms apart\n",
                kPocketPc ? "Pocket PC" : "desktop", kApplies,
                static_cast<double>(logged) / kApplies, static_cast<unsigned long>(kApartMs));
    std::printf("visual styles: %s\n", visualStyles().c_str());
    std::printf("apply and repaint   median %.3f ms   p90 %.3f ms\n", times[times.size() / 2],
                times[times.size() * 9 / 10]);
    DestroyWindow(frame);
    return 0;
}
