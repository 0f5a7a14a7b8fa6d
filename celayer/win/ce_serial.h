// Stand-in for the Windows CE serial driver and thread priorities, for the Pocket PC program
// running on Win32.
//
// What the program relies on: with all read time-outs 0 a read waits until a byte arrives,
// with both write time-outs 0 a write waits until all its bytes are out, and closing the
// device ends such a read or write at once. Win32 under Wine releases neither (not by
// CloseHandle, CancelSynchronousIo, CancelIoEx or PurgeComm from another thread: a write held
// by flow control stays blocked until the line flows again). So the layer turns "no
// time-outs" into short real time-outs underneath and reads or writes again until it is done
// or the handle has been released; and a read that finds the line silent then sleeps in an
// overlapped read of its own on the same device, together with the release (ceCreateFile).
#pragma once

#include <windows.h>

// CreateFile as on Windows CE, for a serial device whose reads and writes go through the calls
// below: it also opens the device a second time for overlapped reads, which is what a waiting
// read sleeps in once the line is silent. Where that second open is refused (Windows grants a
// device to one handle; Wine does not check) a waiting read looks at the release every 20 ms
// for as long as the line stays silent.
HANDLE ceCreateFile(LPCTSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                    DWORD creation, DWORD flags, HANDLE templateFile);

// SetCommTimeouts as on Windows CE. All three read values 0 select the waiting read above,
// both write values 0 the waiting write; any other values are applied as they are. The waiting
// ones need a handle from ceCreateFile (ERROR_INVALID_HANDLE otherwise).
BOOL ceSetCommTimeouts(HANDLE device, const COMMTIMEOUTS* timeouts);

// ReadFile (without overlapped structure) as on Windows CE. With the waiting read selected it
// returns only with data, with FALSE on a device error (also a device that has gone away), or
// with FALSE (ERROR_OPERATION_ABORTED) once the reads of this handle are released.
BOOL ceReadFile(HANDLE device, void* buffer, DWORD size, DWORD* bytesRead);

// WriteFile (without overlapped structure) as on Windows CE. With the waiting write selected
// it returns TRUE once every byte is out, FALSE on a device error, or FALSE
// (ERROR_OPERATION_ABORTED) when its write is aborted or the handle released; `bytesWritten`
// is what went out until then.
BOOL ceWriteFile(HANDLE device, const void* buffer, DWORD size, DWORD* bytesWritten);

// What closing the device does on Windows CE to a read that is waiting: it fails now, and
// every later read on the handle fails at once. The handle itself stays valid, so a reader
// can still be let run out before the handle is closed.
void ceReleaseReads(HANDLE device);

// What closing the device does to the writes under way on it (PurgeComm with PURGE_TXABORT
// on Windows CE): they fail now. Later writes go out as usual.
void ceAbortWrites(HANDLE device);

// Releases the handle's reads and writes and closes it.
BOOL ceCloseHandle(HANDLE device);

// Windows CE numbers thread priorities 0 (time critical) to 7 (idle), 3 being normal.
inline constexpr int kCeThreadPriorityNormal = 3;
inline constexpr int kCeThreadPriorityBelowNormal = 4;

// The Win32 priority that stands for a Windows CE one (out-of-range values count as normal).
int ceToWin32ThreadPriority(int cePriority);
BOOL ceSetThreadPriority(HANDLE thread, int cePriority);
