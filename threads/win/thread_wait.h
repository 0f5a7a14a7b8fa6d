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

// One wake-up of waitServingMessagesWhile: returns once `wake` is signalled or `timeoutMs`
// has passed, serving sent messages meanwhile. Without an event to wait on (null, or one that
// cannot be waited on) it returns after a short pause of the same kind instead.
void awaitWakeServingMessages(HANDLE wake, DWORD timeoutMs);

// Waits until other threads' progress ends a condition, serving the messages sent to this
// thread meanwhile: `stillBusy()` is asked first and again after every wake-up, and the wait
// ends when it says false. The other threads set `wake` after each change the condition may
// be waiting for; `recheckMs` only bounds a wait that a wake-up should have ended anyway (an
// owner that counts its waiters may reset the event inside `stillBusy`, under its lock).
// Inside a message another thread sent, that thread is answered first: it waits for the
// reply and may be the very thread whose progress is awaited.
template <typename StillBusy>
void waitServingMessagesWhile(StillBusy stillBusy, HANDLE wake, DWORD recheckMs) {
    bool replied = false;
    while (stillBusy()) {
        if (!replied && InSendMessage()) {
            ReplyMessage(0);
            replied = true;
        }
        awaitWakeServingMessages(wake, recheckMs);
    }
}
