/*
 * Gives top-level windows the device's default place and plain look, and activates windows by a
 * handle that may carry a flag bit. ceCreateWindowEx draws on the work area and the style rule;
 * ceSetForegroundWindow works separately.
 */
#include "celayer/win/ce_screen.h"

#include "celayer/win/ce_shell.h"

RECT ceWorkArea() { return RECT{0, kCeNavigationBarHeight, kCeScreenWidth, kCeScreenHeight}; }

DWORD ceTopLevelStyle(DWORD style) {
    if (style & (WS_CHILD | WS_POPUP)) return style;
    // WS_CAPTION includes WS_BORDER, so any bit of either keeps the style; a style of 0 becomes
    // WS_POPUP.
    if ((style & WS_CAPTION) || (style & WS_BORDER) || (style & WS_THICKFRAME)) return style;
    return style | WS_POPUP;
}

HWND ceCreateWindowEx(DWORD exStyle, const TCHAR* className, const TCHAR* title, DWORD style,
                      int x, int y, int width, int height, HWND parent, HMENU menu,
                      HINSTANCE instance, void* parameter) {
    if (!parent && !(style & WS_CHILD)) {
        const RECT area = ceWorkArea();
        // A default x replaces y too, and a default width the height: all defaults give 0, 26, 240
        // by 294.
        if (x == CW_USEDEFAULT) {
            x = area.left;
            y = area.top;
        }
        if (width == CW_USEDEFAULT) {
            width = area.right - area.left;
            height = area.bottom - area.top;
        }
        style = ceTopLevelStyle(style);
    }
    return CreateWindowEx(exStyle, className, title, style, x, y, width, height, parent, menu,
                          instance, parameter);
}

BOOL ceSetForegroundWindow(HWND windowAndFlag) {
    const auto value = reinterpret_cast<ULONG_PTR>(windowAndFlag);
    // The flag is removed before the check, so a value of 1 becomes null and is refused.
    HWND window = reinterpret_cast<HWND>(value & ~static_cast<ULONG_PTR>(1));
    if (!window || !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (value & 1) {
        // Owned windows stay above their owner on Win32 too; what is left is to activate the
        // foremost of them rather than the owner.
        HWND foremost = GetLastActivePopup(window);
        if (foremost && IsWindowVisible(foremost) && IsWindowEnabled(foremost)) window = foremost;
    }
    return SetForegroundWindow(window);
}
