// Stand-in for the Pocket PC shell's handling of settings changes, for the Pocket PC program
// running on Win32.
//
// What the program relies on: its main window hands every WM_SETTINGCHANGE to the shell
// together with a record of its own, and the shell keeps the window fitted to the screen left
// free by the input panel: when the panel rises the window is made shorter, when it goes down
// the window gets the room back. Win32 has no input panel; it is down for good, so a window
// that fits now keeps fitting and the layer moves nothing. It still checks the call and keeps
// the record as the shell does, so a caller that passes a bad record learns it here.
#pragma once

#include <windows.h>

// The caller's record of the input panel's state, made for the call; the shell keeps it up
// to date. Only `size` has to be set (to the record's size), the rest starts at zero.
struct SHACTIVATEINFO {
    DWORD size;
    HWND lastFocus;
    UINT sipUp : 1;
    UINT sipOnDeactivation : 1;
    UINT active : 1;
    UINT reserved : 29;
};

// The settings change that means the input panel moved (SPI_SETSIPINFO on the device).
inline constexpr WPARAM kCeSettingSipInfo = 224;

// FALSE (ERROR_INVALID_PARAMETER) when the window is not one or the record is missing or of
// another size; otherwise TRUE, with the record saying the input panel is down.
BOOL SHHandleWMSettingChange(HWND window, WPARAM setting, LPARAM detail, SHACTIVATEINFO* info);
