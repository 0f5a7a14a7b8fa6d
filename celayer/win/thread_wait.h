// Waiting for a reader or writer thread to end without blocking the messages it may be
// sending to this thread's windows.
#pragma once

#include <windows.h>

// Waits until `thread` has ended, or at most `timeoutMs`. Messages sent to windows of the
// calling thread meanwhile (the list box and status updates of the very thread being waited
// for) are served, so the other thread can always get out of its SendMessage and reach its
// end. Posted messages stay queued. True once the thread has ended; false on time-out or when
// the handle cannot be waited on.
bool waitForThreadServingMessages(HANDLE thread, DWORD timeoutMs = INFINITE);
