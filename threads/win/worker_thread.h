// A thread that works for one object (the serial port's reader, the command writer's writer),
// with the lifetime rules both keep: it runs only once the owner knows it, at the priority the
// program gives its workers, and the owner's wait for its end never blocks the windows the
// thread may be sending to, nor waits for the current thread.
#pragma once

#include <windows.h>

#include <atomic>

class WorkerThread {
public:
    WorkerThread() = default;
    // A thread still held is joined, or let go when this is that thread.
    ~WorkerThread();

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `entry(context)` on a new thread. The thread is made suspended and runs only once
    // its handle and id are stored, so that what it runs can already tell it is on this
    // thread (a callback that stops its own worker), and once it has its priority: Windows
    // CE's `cePriority` on Pocket PC, where the workers give way to the user interface; the
    // desktop program leaves its threads at normal priority. False when no thread could be
    // made, or one is still held.
    bool start(LPTHREAD_START_ROUTINE entry, void* context, int cePriority);

    // Waits for the held thread to end, serving the messages sent to the calling thread
    // meanwhile (the thread may be inside a SendMessage to one of its windows), and then lets
    // go of it. False when the time-out passed first, which keeps it held (or when the wait
    // failed, which lets go of it all the same when it was endless). On the held thread
    // itself it returns false at once and keeps it: a thread cannot wait for itself, so the
    // wait is left to a later join from another thread or to release.
    bool join(DWORD timeoutMs = INFINITE);
    // Lets go of the held thread without waiting: it runs on to its end by itself.
    void release();

    bool held() const { return thread != nullptr; }
    // Whether the caller runs on the held thread.
    bool isCurrent() const { return threadId.load() == GetCurrentThreadId(); }
    // The held thread, or null.
    HANDLE handle() const { return thread; }

private:
    HANDLE thread = nullptr;
    // 0, which names no thread, while none is held.
    std::atomic<DWORD> threadId{0};
};
