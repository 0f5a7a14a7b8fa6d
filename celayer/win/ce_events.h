// Stand-in for Windows CE's EventModify, the one call through which Windows CE sets, resets
// and pulses an event, for the Pocket PC program running on Win32.
#pragma once

#include <windows.h>

// The actions, numbered as on Windows CE.
inline constexpr DWORD kCeEventPulse = 1;
inline constexpr DWORD kCeEventReset = 2;
inline constexpr DWORD kCeEventSet = 3;

// FALSE (ERROR_INVALID_PARAMETER) for an unknown action, else the Win32 call's result.
BOOL ceEventModify(HANDLE event, DWORD action);
