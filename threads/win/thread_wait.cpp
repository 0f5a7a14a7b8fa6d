#include "threads/win/thread_wait.h"

ServedWait waitForObjectServingMessages(HANDLE object, DWORD timeoutMs) {
    if (!object) return ServedWait::Failed;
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
        const DWORD woken = MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0) return ServedWait::Signalled;
        if (woken == WAIT_TIMEOUT) return ServedWait::TimedOut;
        if (woken != WAIT_OBJECT_0 + 1) return ServedWait::Failed;
    }
}

bool waitForThreadServingMessages(HANDLE thread, DWORD timeoutMs) {
    return waitForObjectServingMessages(thread, timeoutMs) == ServedWait::Signalled;
}

void awaitWakeServingMessages(HANDLE wake, DWORD timeoutMs) {
    if (wake && waitForObjectServingMessages(wake, timeoutMs) != ServedWait::Failed) return;
    // Nothing will wake the wait early, so it looks again soon.
    constexpr DWORD kUnwokenPauseMs = 10;
    MSG message;
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    const DWORD pause = timeoutMs < kUnwokenPauseMs ? timeoutMs : kUnwokenPauseMs;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, pause, QS_SENDMESSAGE);
}
