// Stand-in for the Pocket PC shell's menu bar, for the Pocket PC program running on Win32.
//
// What the program relies on: SHCreateMenuBar puts a bar of the shell's height across the
// bottom of the screen, owned by the given window and gone with it, and reports the bar's
// window. A dialog asks for an empty bar, so that no menu of another window shows under it.
// A bar described by a menu-bar resource gets the buttons and pop-ups the resource names
// (ce_menubar_buttons.h); a caller whose bar cannot be made runs without one.
#pragma once

#include <windows.h>

// The request, 36 bytes as the shell expects on a 32-bit device.
struct SHMENUBARINFO {
    DWORD size;
    HWND parent;
    DWORD flags;
    UINT toolBarId;               // the menu-bar resource; unused for an empty bar
    HINSTANCE resourceInstance;
    int bitmapId;
    int bitmapCount;
    HWND menuBar;                 // out: the bar's window
    COLORREF background;
};

inline constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;

inline constexpr int kCeMenuBarHeight = 26;

// FALSE when the request is malformed (size, no parent window), not supported, or the bar
// cannot be made.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
