#include "celayer/win/thread_wait.h"

bool waitForThreadServingMessages(HANDLE thread, DWORD timeoutMs) {
    if (!thread) return false;
    const DWORD start = GetTickCount();
    for (;;) {
        // PeekMessage delivers every pending sent message before it looks at the queue. It
        // comes before the wait as well: the wait wakes only for sends that arrived since the
        // queue was last looked at, and one may be pending already that an earlier look (a
        // wait woken by something else, GetQueueStatus) saw but did not deliver.
        MSG message;
        PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD spent = GetTickCount() - start;
            left = spent >= timeoutMs ? 0 : timeoutMs - spent;
        }
        const DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0) return true;
        if (woken != WAIT_OBJECT_0 + 1) return false;
    }
}
