/*
 * Asks a local copy of a foreign tab control for its tab rectangles and moves them to the real
 * control's place on the screen, which is read once at construction, so the real window must not
 * move or resize while the twin is in use.
 */
#include "tests/support/win/tab_twin.h"

#include <commctrl.h>

#include "tests/support/win/win_ui.h"

namespace winui {

TabTwin::TabTwin(HWND real, std::initializer_list<const wchar_t*> texts) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    RECT r = {};
    GetWindowRect(real, &r);
    origin = {r.left, r.top};
    holder = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, -2000, -2000, 400, 400, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    twin = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | TCS_BOTTOM, 0, 0, r.right - r.left,
                           r.bottom - r.top, holder, nullptr, GetModuleHandleW(nullptr), nullptr);
    int i = 0;
    for (const wchar_t* text : texts) {
        TCITEMW tab = {};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<wchar_t*>(text);
        SendMessageW(twin, TCM_INSERTITEMW, i++, reinterpret_cast<LPARAM>(&tab));
    }
}

// Destroying the holder destroys the twin too, as its child window.
TabTwin::~TabTwin() { DestroyWindow(holder); }

// With the real control at (100, 200), a tab at left 10, top 5 comes back as left 110, top 205.
RECT TabTwin::item(int index) const {
    RECT r = {};
    SendMessageW(twin, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    OffsetRect(&r, origin.x, origin.y);
    return r;
}

void TabTwin::tap(int index) const {
    const RECT r = item(index);
    tapAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace winui
