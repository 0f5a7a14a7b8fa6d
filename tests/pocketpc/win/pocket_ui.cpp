#include "tests/pocketpc/win/pocket_ui.h"

#include <cstdio>

#include "nmea/nmea_checksum.h"

namespace pocketui {

bool listHas(HWND list, const std::string& line) {
    for (const std::string& l : listLines(list))
        if (l == line) return true;
    return false;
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

RECT screenRect(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

RECT clientOnScreen(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void tapAt(int x, int y) {
    SetCursorPos(x, y);
    INPUT press[2] = {};
    press[0].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].type = INPUT_MOUSE;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &press[0], sizeof(INPUT));
    Sleep(30);
    SendInput(1, &press[1], sizeof(INPUT));
}

void tapCentre(HWND window) {
    const RECT r = screenRect(window);
    tapAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void pressKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> events;
    for (WORD k : keys) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k;
        events.push_back(in);
    }
    for (auto k = keys.end(); k != keys.begin();) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *--k;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        events.push_back(in);
    }
    for (INPUT& in : events) {
        SendInput(1, &in, sizeof(INPUT));
        Sleep(20);
    }
}

Pixels screenPixels(const RECT& rect) {
    HDC screen = GetDC(nullptr);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    Surface surface(screen, width, height);
    BitBlt(surface.dc(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return surface.read();
}

Pixels clientPixels(HWND window) { return screenPixels(clientOnScreen(window)); }

std::string sentence(const std::string& body, int damage) {
    const unsigned sum = (nmeaChecksum(body.data(), body.size()) + static_cast<unsigned>(damage)) & 0xFF;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum);
    return "$" + body + "*" + digits + "\r\n";
}

}  // namespace pocketui
