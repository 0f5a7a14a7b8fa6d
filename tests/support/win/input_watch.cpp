#include "tests/support/win/input_watch.h"

#include "celayer/win/ce_input.h"

namespace winui {

namespace {
InputWatch* current = nullptr;
}  // namespace

InputWatch::InputWatch() {
    current = this;
    keyHook = SetWindowsHookEx(WH_KEYBOARD_LL, &InputWatch::onKey, GetModuleHandle(nullptr), 0);
    mouseHook = SetWindowsHookEx(WH_MOUSE_LL, &InputWatch::onMouse, GetModuleHandle(nullptr), 0);
}

InputWatch::~InputWatch() {
    if (keyHook) UnhookWindowsHookEx(keyHook);
    if (mouseHook) UnhookWindowsHookEx(mouseHook);
    current = nullptr;
}

void InputWatch::clear() {
    for (int& n : downs) n = 0;
    for (int& n : ups) n = 0;
    signals = odd = 0;
}

LRESULT CALLBACK InputWatch::onKey(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && current) {
        const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        if (event->flags & LLKHF_UP)
            ++current->ups[event->vkCode & 0xFF];
        else
            ++current->downs[event->vkCode & 0xFF];
        if (event->scanCode != 0 || event->dwExtraInfo != 0) ++current->odd;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK InputWatch::onMouse(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && current && wParam == WM_MOUSEMOVE) {
        const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        if ((event->flags & LLMHF_INJECTED) && event->dwExtraInfo == kCeActivityMoveMark) {
            ++current->signals;
            // The hook hears of a move before the pointer makes it: one by nothing lands
            // where the pointer already is.
            POINT pointer = {};
            GetCursorPos(&pointer);
            if (event->pt.x != pointer.x || event->pt.y != pointer.y) ++current->odd;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace winui
