// Stand-in for Windows CE's keybd_event, for the Pocket PC program running on Win32.
//
// What the program relies on: a key event it injects reaches the system's input like a key
// pressed on the device, and so counts as user activity (the device stays awake and lit). On
// Windows CE flag 4 asks for that event without the key click; on Win32 the same bit means
// KEYEVENTF_UNICODE, which would turn the event into a character packet of another key. Win32
// makes no key clicks, so the layer drops the silent flag and injects the same key with the
// flags both systems share.
//
// Virtual key 1 names the left mouse button, not a key. The program's key event of it is the
// Pocket PC way of counting as activity and nothing else; Win32 would take it for the button
// pressed, and every window on the desktop would read the left button held (its state, the
// MK_LBUTTON of each mouse move) until a real click let it go. So for that key the layer gives
// Win32 the activity alone: a mouse move by nothing, which Win32 counts as input (the last
// input time, the idle timers) and which moves no pointer, presses nothing and leaves no state.
#pragma once

#include <windows.h>

// Windows CE's key event flags.
inline constexpr DWORD kCeKeyEventExtendedKey = 0x0001;
inline constexpr DWORD kCeKeyEventKeyUp = 0x0002;
inline constexpr DWORD kCeKeyEventSilent = 0x0004;

// The extra information of that mouse move, so that whoever watches the input can tell it
// from the pointer's own moves and from the moves by nothing Wine makes whenever a window
// lets the mouse go.
inline constexpr ULONG_PTR kCeActivityMoveMark = 0x4F524253;  // "ORBS"

// The Win32 flags for Windows CE ones: the extended-key and key-up flags are kept, the silent
// flag and anything else only Windows CE knows are dropped.
DWORD ceToWin32KeyEventFlags(DWORD ceFlags);

// Whether a key event of `virtualKey` is, on Win32, the user's activity and nothing else.
bool ceKeyEventIsActivityOnly(BYTE virtualKey);

// keybd_event with the Windows CE meaning of its flags and of virtual key 1. The extra
// information goes with a key's event; the activity's move carries the mark above.
void ceKeybdEvent(BYTE virtualKey, BYTE scanCode, DWORD ceFlags, ULONG_PTR extraInfo);
