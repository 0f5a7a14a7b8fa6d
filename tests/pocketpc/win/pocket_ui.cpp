/*
 * Locates windows, sends them input, reads their pixels and builds NMEA sentences. Window helpers
 * work in screen coordinates: tapCentre and clientPixels first turn the window into a screen
 * rectangle, then pass it on to tapAt or screenPixels. Pixels come from the screen itself, so
 * whatever covers the window is read too.
 */
#include "tests/pocketpc/win/pocket_ui.h"

#include <cstdio>

#include "nmea/nmea_checksum.h"

namespace pocketui {

bool listHas(HWND list, const std::string& line) {
    for (const std::string& l : listLines(list))
        if (l == line) return true;
    return false;
}

RECT screenRect(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

RECT clientOnScreen(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    // Two points, so both corners move: a 240 x 268 client area at (0, 26) becomes (0, 26)-(240,
    // 294).
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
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
    // Steps back before reading, since end() is past the last key: Ctrl, Q goes up as Q, Ctrl.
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
    // The mask keeps the sum to two hex digits: 0xFF with damage 1 gives 00.
    const unsigned sum = (nmeaChecksum(body.data(), body.size()) + static_cast<unsigned>(damage)) & 0xFF;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum);
    return "$" + body + "*" + digits + "\r\n";
}

}  // namespace pocketui
