// Stand-in for Windows CE's keybd_event, for the Pocket PC program running on Win32.
//
// What the program relies on: a key event it injects reaches the system's input like a key
// pressed on the device, and so counts as user activity (the device stays awake and lit). On
// Windows CE flag 4 asks for that event without the key click; on Win32 the same bit means
// KEYEVENTF_UNICODE, which would turn the event into a character packet of another key. Win32
// makes no key clicks, so the layer drops the silent flag and injects the same key with the
// flags both systems share.
#pragma once

#include <windows.h>

// Windows CE's key event flags.
inline constexpr DWORD kCeKeyEventExtendedKey = 0x0001;
inline constexpr DWORD kCeKeyEventKeyUp = 0x0002;
inline constexpr DWORD kCeKeyEventSilent = 0x0004;

// The Win32 flags for Windows CE ones: the extended-key and key-up flags are kept, the silent
// flag and anything else only Windows CE knows are dropped.
DWORD ceToWin32KeyEventFlags(DWORD ceFlags);

// keybd_event with the Windows CE meaning of its flags.
void ceKeybdEvent(BYTE virtualKey, BYTE scanCode, DWORD ceFlags, ULONG_PTR extraInfo);
