#include "serial/command_writer.h"

#include "base/variant.h"
#include "celayer/ce_serial.h"
#include "serial/thread_wait.h"

CommandWriter::~CommandWriter() { stop(); }

int CommandWriter::start(HANDLE device) {
    if (!device) return 0;
    // A second start while a command is under way would hand the buffer to two threads.
    if (busy.load()) return 0;
    // A thread that stopped itself from its completion callback may still be on its way out;
    // it no longer reads the buffer, but this object's handle slot is needed again.
    reapThread();

    portHandle = device;
    done.store(0);
    writerThreadId.store(0);
    // Busy before the thread exists: a write that completes at once has its callback call
    // stop, and that must not be undone by marking the writer busy afterwards.
    busy.store(1);
    // Suspended until the handle is stored, so that a stop from the completion callback finds
    // the thread it runs on.
    HANDLE thread =
        CreateThread(nullptr, 0, &CommandWriter::writerEntry, this, CREATE_SUSPENDED, nullptr);
    if (!thread) {
        busy.store(0);
        return 0;
    }
    writerThread = thread;
    if constexpr (kPocketPc) ceSetThreadPriority(writerThread, kCeThreadPriorityBelowNormal);
    ResumeThread(writerThread);
    return 1;
}

// The writer thread reads the buffer until its write succeeds and this object until its last
// step, so stop waits for its end before the owner may compose the next command or destroy
// the writer. The wait serves messages sent to this thread: the completion callback logs
// through a SendMessage to the owner's window. A thread that retries a failing write sees
// `done` after its current attempt.
int CommandWriter::stop() {
    busy.store(0);
    done.store(1);
    reapThread();
    return 1;
}

void CommandWriter::reapThread() {
    if (!writerThread) return;
    if (writerThreadId.load() == GetCurrentThreadId()) {
        // The completion callback stopped the writer: the thread cannot wait for itself, and
        // leaves without touching the object once the callback returns. The handle stays for
        // the next start, stop or the destructor to wait on.
        if (writerLeave) *writerLeave = true;
        return;
    }
    waitForThreadServingMessages(writerThread);
    CloseHandle(writerThread);
    writerThread = nullptr;
}

DWORD WINAPI CommandWriter::writerEntry(void* writer) {
    static_cast<CommandWriter*>(writer)->writeLoop();
    return 0;
}

void CommandWriter::writeLoop() {
    bool leave = false;
    writerLeave = &leave;
    writerThreadId.store(GetCurrentThreadId());
    for (;;) {
        if (done.load()) break;
        DWORD written = 0;
        // The count a pty reports under Wine can be 0 although the bytes went out, so only
        // the call's result decides; a partial write counts as done as well.
        if (WriteFile(portHandle, buffer, length, &written, nullptr)) {
            if (completionCallback) completionCallback(buffer, written, completionContext);
            if (leave) return;
            done.store(1);
            break;
        }
    }
    writerLeave = nullptr;
}
