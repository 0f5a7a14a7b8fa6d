// A small wrapper around the platform's tab control, the one that holds the Pocket PC frame's
// two pages, with its tabs along the bottom edge.
#pragma once

#include <windows.h>

class TabControl {
public:
    TabControl() = default;
    virtual ~TabControl() = default;

    TabControl(const TabControl&) = delete;
    TabControl& operator=(const TabControl&) = delete;

    // Creates the control (its tabs at the bottom) at the given place in the parent, puts it
    // on our subclass procedure and returns its window; null when it could not be made.
    HWND create(HINSTANCE instance, HWND parent, int childId, int x, int y, int width, int height);
    // The new tab's index, or -1.
    LRESULT insertTab(int index, const TCHAR* text);
    // The index of the tab that has the focus; after a tap, the tab tapped.
    LRESULT focusedTab() const;
    // The height in pixels of tab 0.
    int tabHeight() const;

    HWND window = nullptr;
};
