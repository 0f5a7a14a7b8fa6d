// Waiting for a thread to end, or an event to be set, without blocking the messages other
// threads may be sending to this thread's windows.
#pragma once

#include <windows.h>

enum class ServedWait { Signalled, TimedOut, Failed };

// Waits until `object` (a thread, an event) is signalled, or at most `timeoutMs`. Messages
// sent to windows of the calling thread meanwhile (the list box and status updates of the very
// thread being waited for) are served, so the other thread can always get out of its
// SendMessage and reach its end. Posted messages stay queued. Failed when the handle cannot be
// waited on.
ServedWait waitForObjectServingMessages(HANDLE object, DWORD timeoutMs);

// The same for a reader or writer thread: true once it has ended; false on time-out or when
// the handle cannot be waited on.
bool waitForThreadServingMessages(HANDLE thread, DWORD timeoutMs = INFINITE);
