// Stand-in for how Windows CE puts a program's top-level windows on the device's screen, for
// the Pocket PC program running on Win32.
//
// What the program relies on:
// - A top-level window created with CW_USEDEFAULT gets the screen below the shell's
//   navigation bar: 240 pixels wide, from y 26 to the bottom at 320. Win32 would cascade it
//   at a size of its own choosing (and give a pop-up window no size at all). The layer's
//   screen is the top-left 240 x 320 pixels of the Win32 desktop.
// - A top-level window that asks for neither caption nor border has none: it is a plain
//   rectangle, the navigation bar showing its title. Win32 would add a caption and a border
//   to such an overlapped window, so the layer makes it a pop-up, which Win32 leaves plain.
// - SetForegroundWindow with the handle's lowest bit set brings the window forward together
//   with its owned windows and activates the foremost of them (an open dialog, say). On Win32
//   that value is no window at all.
#pragma once

#include <windows.h>

// The part of the screen the shell leaves to programs: below the navigation bar.
RECT ceWorkArea();

// The Win32 style of a top-level window created with `style` on the device.
DWORD ceTopLevelStyle(DWORD style);

// CreateWindowEx for a top-level window (no parent), with the device's default place and
// style as above. Windows with a parent are created as given.
HWND ceCreateWindowEx(DWORD exStyle, const TCHAR* className, const TCHAR* title, DWORD style,
                      int x, int y, int width, int height, HWND parent, HMENU menu,
                      HINSTANCE instance, void* parameter);

// SetForegroundWindow with the Windows CE meaning of the handle's lowest bit.
BOOL ceSetForegroundWindow(HWND windowAndFlag);
