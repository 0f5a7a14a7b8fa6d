#include "threads/win/worker_thread.h"

#include "celayer/win/platform.h"
#include "threads/win/thread_wait.h"

WorkerThread::~WorkerThread() {
    if (isCurrent())
        release();
    else
        join();
}

bool WorkerThread::start(LPTHREAD_START_ROUTINE entry, void* context, int cePriority) {
    if (thread) return false;
    DWORD id = 0;
    HANDLE made = CreateThread(nullptr, 0, entry, context, CREATE_SUSPENDED, &id);
    if (!made) return false;
    thread = made;
    threadId.store(id);
    platform::setWorkerPriority(thread, cePriority);
    ResumeThread(thread);
    return true;
}

bool WorkerThread::join(DWORD timeoutMs) {
    if (!thread) return true;
    if (isCurrent()) return false;
    const bool ended = waitForThreadServingMessages(thread, timeoutMs);
    // A thread whose end the time-out did not see stays held; an endless wait that failed (a
    // handle that cannot be waited on) gives no reason to hold it any longer.
    if (ended || timeoutMs == INFINITE) release();
    return ended;
}

void WorkerThread::release() {
    if (!thread) return;
    CloseHandle(thread);
    thread = nullptr;
    threadId.store(0);
}
