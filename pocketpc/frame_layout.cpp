/*
 * Works out rectangles and page choices from plain numbers, with no state kept. The frame is
 * shortened first; the tab control and page rectangles both start from the same client rectangle.
 */
#include "pocketpc/frame_layout.h"

#include "shell/resource_ids.h"

namespace pocketframe {

Rect frameBesideMenuBar(const Rect& window) {
    return Rect{window.left, window.top, window.right, window.bottom - kMenuBarHeight};
}

Rect tabControlRect(const Rect& client) {
    return Rect{client.left - kTabOverhang, client.top, client.right,
                client.top + client.height() - kMenuBarHeight};
}

Rect pageRect(const Rect& client, int tabHeight) {
    // With client 0,0,240,294 and tabs 20 high, the page is 3,0,243,246, still 240 wide.
    return Rect{client.left + kTabOverhang, client.top, client.right + kTabOverhang,
                client.bottom - tabHeight - kPageGap};
}

bool switchesPage(std::uintptr_t controlId, int code) {
    return controlId == static_cast<std::uintptr_t>(IDC_POCKET_TABS) && code == kTabSelectionChanged;
}

Page pageForTab(long focusedTab) { return focusedTab == kStatusTab ? Page::Status : Page::Setup; }

}  // namespace pocketframe
