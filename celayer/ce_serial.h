// Stand-in for the Windows CE serial driver and thread priorities, for the Pocket PC program
// running on Win32.
//
// What the program relies on: with all read time-outs 0 a read waits until a byte arrives,
// and closing the device ends such a read at once. Win32 under Wine does not release a read
// blocked that way (neither CloseHandle nor CancelSynchronousIo from another thread), so the
// layer turns "no time-outs" into short real time-outs underneath and reads again until a
// byte arrives or the handle's reads have been released.
#pragma once

#include <windows.h>

// SetCommTimeouts as on Windows CE. All three read values 0 select the waiting read above;
// any other values are applied as they are. The write values are always applied as given.
BOOL ceSetCommTimeouts(HANDLE device, const COMMTIMEOUTS* timeouts);

// ReadFile (without overlapped structure) as on Windows CE. With the waiting read selected it
// returns only with data, on a device error, or with FALSE (ERROR_OPERATION_ABORTED) once the
// reads of this handle are released.
BOOL ceReadFile(HANDLE device, void* buffer, DWORD size, DWORD* bytesRead);

// What closing the device does on Windows CE to a read that is waiting: it fails now, and
// every later read on the handle fails at once. The handle itself stays valid, so a reader
// can still be let run out before the handle is closed.
void ceReleaseReads(HANDLE device);

// Releases the handle's reads and closes it.
BOOL ceCloseHandle(HANDLE device);

// Windows CE numbers thread priorities 0 (time critical) to 7 (idle), 3 being normal.
inline constexpr int kCeThreadPriorityNormal = 3;
inline constexpr int kCeThreadPriorityBelowNormal = 4;

// The Win32 priority that stands for a Windows CE one (out-of-range values count as normal).
int ceToWin32ThreadPriority(int cePriority);
BOOL ceSetThreadPriority(HANDLE thread, int cePriority);
