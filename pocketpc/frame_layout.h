// Where the Pocket PC frame puts its tab control and its two pages, and which page a tab
// selection shows: plain arithmetic and rules without the platform, so that the native tests
// check them and the frame (main_frame) only applies them.
#pragma once

#include <cstdint>

namespace pocketframe {

struct Rect {
    int left, top, right, bottom;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
};

// The shell's menu bar along the bottom of the screen, which the frame leaves room for. Like
// the tab control's notification code below, a value of the platform's, which the frame
// (win/main_frame.cpp) checks against the platform's headers.
inline constexpr int kMenuBarHeight = 26;
// The tab control sticks out 3 pixels to the left, so that its border falls off the screen
// and the pages, 3 pixels in again, start at the screen's edge.
inline constexpr int kTabOverhang = 3;
// The pages end this far above the tab row's top in the client rectangle: the menu bar's 26
// pixels, which the tab control leaves out, and 2 for the control's edge above its tabs.
inline constexpr int kPageGap = 28;

// TCN_SELCHANGE: the tab control's selection has changed.
inline constexpr int kTabSelectionChanged = -551;

inline constexpr int kSetupTab = 0;
inline constexpr int kStatusTab = 1;

// The frame's place once the menu bar is there: the same place and width, 26 pixels shorter.
Rect frameBesideMenuBar(const Rect& window);

// The tab control's place in the frame's client rectangle.
Rect tabControlRect(const Rect& client);

// Each page's place in the tab control, for a tab row `tabHeight` pixels high.
Rect pageRect(const Rect& client, int tabHeight);

// True for the one notification that switches pages: the selection change of the tab control
// (IDC_POCKET_TABS). `controlId` is WM_NOTIFY's wParam, `code` the header's code.
bool switchesPage(std::uintptr_t controlId, int code);

// Which page a tab shows: the status page for tab 1, the setup page for any other.
enum class Page { Setup, Status };
Page pageForTab(long focusedTab);

}  // namespace pocketframe
