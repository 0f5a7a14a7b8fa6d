// Stand-in for how Windows CE reads the style of a window created under a parent.
//
// What the program relies on: its Pocket PC pages are created with WS_VISIBLE alone and the
// tab control as parent, and they sit inside that control as its pages. Win32 would make
// such a window an owned top-level window placed in screen coordinates, with a caption added
// to it. The layer makes it the child it is on the device.
#pragma once

#include <windows.h>

inline DWORD ceWindowStyle(DWORD style, HWND parent) {
    if (parent && !(style & (WS_CHILD | WS_POPUP))) style |= WS_CHILD;
    return style;
}
