/*
 * Registers a window class, makes message-only windows that carry an owner pointer, and retires
 * them by clearing that pointer before they are destroyed or told to close.
 */
#include "threads/win/message_window.h"

MessageWindowClass::MessageWindowClass(const TCHAR* className, WNDPROC procedure)
    : name(className) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = className;
    // A failure shows as windows that cannot be made.
    RegisterClass(&wc);
}

HWND MessageWindowClass::create(void* owner) const {
    HWND window = CreateWindowEx(0, name, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandle(nullptr), nullptr);
    // Set only after creation, so messages sent during CreateWindowEx, such as WM_CREATE, reach
    // the procedure with no owner yet.
    if (window) SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return window;
}

void releaseMessageWindow(HWND window) {
    if (!window) return;
    SetWindowLongPtr(window, GWLP_USERDATA, 0);
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        DestroyWindow(window);
    else
        PostMessage(window, WM_CLOSE, 0, 0);
}
