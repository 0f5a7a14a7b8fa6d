#include "pocketpc/win/tab_control.h"

#include <commctrl.h>

#include "shell/win/module_values.h"
#include "shell/win/window_base.h"

namespace {

// WS_CHILD | WS_VISIBLE | TCS_BOTTOM
constexpr DWORD kTabControlStyle = 0x50000002;
static_assert(kTabControlStyle == (WS_CHILD | WS_VISIBLE | TCS_BOTTOM), "tabs along the bottom");

// The common-controls version the control is asked to behave as.
constexpr WPARAM kControlVersion = 0x20C;

}  // namespace

HWND TabControl::create(HINSTANCE instance, HWND parent, int childId, int x, int y, int width,
                        int height) {
    // "SysTabControl32" is part of the device's system. On Win32 it comes with comctl32, which
    // registers its controls when it is loaded, and the program imports comctl32 (the shell
    // layer's menu bar is one of its toolbars), so the class is there before the frame exists.
    window = CreateWindowEx(0, WC_TABCONTROL, TEXT(""), kTabControlStyle, x, y, width, height,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)),
                            instance, this);
    if (!window) return nullptr;
    SendMessage(window, CCM_SETVERSION, kControlVersion, 0);
    // One tab control, one saved procedure: tabSubclassProcedure puts it back on WM_DESTROY.
    previousTabProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC));
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&tabSubclassProcedure));
    return window;
}

LRESULT TabControl::insertTab(int index, const TCHAR* text) {
    TCITEM item = {};
    item.mask = TCIF_TEXT;
    // The control copies the text; it only reads it here.
    item.pszText = const_cast<TCHAR*>(text);
    return SendMessage(window, TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

LRESULT TabControl::focusedTab() const { return SendMessage(window, TCM_GETCURFOCUS, 0, 0); }

int TabControl::tabHeight() const {
    RECT rect = {};
    SendMessage(window, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rect));
    return rect.bottom - rect.top;
}
