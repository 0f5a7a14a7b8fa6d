// Stand-in for the Pocket PC shell's dialog service, for the Pocket PC program running on
// Win32.
//
// What the program relies on: a dialog handed to SHInitDialog fills the screen below the
// navigation bar, white as Pocket PC dialogs are and without caption or frame (the device
// shows its title in the navigation bar), the input panel is lowered, and the shell
// adds a Done button that sends the dialog WM_COMMAND with IDOK. Win32 has no navigation bar
// to carry that button, so the layer puts a push button of its own at the dialog's top
// right, where Done sits on the device.
#pragma once

#include <windows.h>

// The screen of the devices the program is made for, and the shell's bar across its top.
inline constexpr int kCeScreenWidth = 240;
inline constexpr int kCeScreenHeight = 320;
inline constexpr int kCeNavigationBarHeight = 26;

// What SHInitDialog is to do, selected by `mask`.
struct SHINITDLGINFO {
    DWORD mask;
    HWND dialog;
    DWORD flags;
};

inline constexpr DWORD SHIDIM_FLAGS = 0x0001;  // `flags` is valid

inline constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
inline constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
inline constexpr DWORD SHIDIF_SIPDOWN = 0x0008;

// The Done button's size in pixels and its text.
inline constexpr int kCeDoneButtonWidth = 44;
inline constexpr int kCeDoneButtonHeight = 20;
inline constexpr const TCHAR* kCeDoneButtonText = TEXT("Done");

// Applies the flags to the dialog. FALSE when there is no dialog or the Done button could
// not be made.
BOOL SHInitDialog(SHINITDLGINFO* info);
