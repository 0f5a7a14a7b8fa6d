/*
 * Waits for a thread to end while still delivering messages that other threads send to this one,
 * so neither blocks the other.
 */
#include "serial/thread_wait.h"

bool waitForThreadServingMessages(HANDLE thread, DWORD timeoutMs) {
    if (!thread) return false;
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            // Unsigned subtraction stays right when the tick count wraps; 30 ms spent of 50 leaves
            // 20.
            const DWORD spent = GetTickCount() - start;
            left = spent >= timeoutMs ? 0 : timeoutMs - spent;
        }
        DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0) return true;
        if (woken != WAIT_OBJECT_0 + 1) return false;
        // PeekMessage delivers every pending sent message before it looks at the queue.
        MSG message;
        PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
