#include "serial/command_writer.h"

#include <cstring>
#include <new>

#include "celayer/win/platform.h"

namespace {

// A write that fails (a receiver unplugged fails every write at once) or sends nothing is
// tried again after this pause, which stop ends at once: retrying straight away would hold a
// core until the user closes the port.
constexpr DWORD kRetryPauseMs = 50;

// How long stop waits for a thread whose write it has aborted. Windows aborts a write by
// PurgeComm and our Windows CE layer aborts its waiting write within its poll, so the thread
// is normally gone well within this. Wine aborts nothing: a write the line holds runs to its
// time-out (100 ms and 100 ms a byte, 4.4 s for a 43-byte command), and the thread is left
// to finish it on its own.
constexpr DWORD kAbortWaitMs = 50;

enum Stage : int {
    Writing,    // the thread writes, or pauses between attempts
    Reporting,  // the write went out: the thread reports it to the owner
    Abandoned,  // stopped: the thread touches nothing but its command, and ends
};

}  // namespace

struct CommandWriter::Command {
    std::atomic<int> holders{1};  // the writer, and the thread while it runs
    std::atomic<int> stage{Writing};
    // Set by stop: ends a pause between attempts.
    HANDLE wake = nullptr;
    // Where an abort may leave the write running (Win32): a duplicate of the port's handle,
    // so that a thread left to finish its write never uses the port's handle after the port
    // has closed it. It is closed as soon as the write is over: by the thread after a report,
    // by stop once the stopped thread has ended, or with the command by the last of the two to
    // leave. Where an abort ends the write (Windows CE): the port's own, and stop then waits
    // for the thread to end.
    HANDLE device = nullptr;
    char bytes[kBufferSize];
    std::uint32_t length = 0;
    // Touched only by a thread that has moved the stage to Reporting: stop waits for such a
    // thread, so the owner is there.
    CommandWriter* owner = nullptr;

    void release() {
        if (holders.fetch_sub(1) != 1) return;
        forgetDevice();
        if (wake) CloseHandle(wake);
        delete this;
    }
    void forgetDevice() {
        if constexpr (!platform::kAbortEndsWrites) {
            if (device) CloseHandle(device);
        }
        device = nullptr;
    }
    void run();
    bool writeOnce(DWORD& written);
};

CommandWriter::~CommandWriter() {
    stop();
    if (command) command->release();
}

int CommandWriter::start(HANDLE device) {
    if (!device) return 0;
    // A second start while a command is under way would hand the buffer to two threads.
    if (busy.load()) return 0;
    // A thread that stopped itself from its completion callback may still be on its way out;
    // it no longer reads the command, but the command is needed again. A start from that very
    // callback would wait for its own thread: it is refused.
    if (writerThread.isCurrent()) return 0;
    writerThread.join();
    if (!command) {
        command = new (std::nothrow) Command;
        if (!command) return 0;
        command->wake = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    }
    Command& c = *command;
    c.forgetDevice();  // the last command's; its thread has ended
    if constexpr (platform::kAbortEndsWrites) {
        c.device = device;
    } else if (!DuplicateHandle(GetCurrentProcess(), device, GetCurrentProcess(), &c.device, 0,
                                FALSE, DUPLICATE_SAME_ACCESS)) {
        return 0;
    }
    std::memcpy(c.bytes, buffer, length);
    c.length = length;
    c.owner = this;
    c.stage.store(Writing);
    if (c.wake) ResetEvent(c.wake);

    portHandle = device;
    done.store(0);
    // Busy before the thread exists: a write that completes at once has its callback call
    // stop, and that must not be undone by marking the writer busy afterwards.
    busy.store(1);
    ++c.holders;
    // The thread runs only once it is known, so that a stop from the completion callback
    // knows the thread it runs on.
    if (!writerThread.start(&CommandWriter::writerEntry, command, kCeThreadPriorityBelowNormal)) {
        --c.holders;
        c.forgetDevice();
        busy.store(0);
        return 0;
    }
    return 1;
}

int CommandWriter::stop() {
    busy.store(0);
    done.store(1);
    if (!writerThread.held() || writerThread.isCurrent()) {
        // On the writer thread (its completion callback): it cannot wait for itself, and it
        // ends as soon as the callback returns. The next start, stop or the destructor waits.
        return 1;
    }
    int writing = Writing;
    if (!command->stage.compare_exchange_strong(writing, Abandoned)) {
        // The write went out and the thread is reporting it: the completion callback sends to
        // a window of this thread, which the wait serves, and then the thread ends.
        writerThread.join();
        return 1;
    }
    if (command->wake) SetEvent(command->wake);
    platform::abortWrites(command->device);
    if constexpr (platform::kAbortEndsWrites) {
        // The write gives up within moments (the layer's within its poll): the handle is the
        // port's, so the thread must be gone before the port may close it.
        writerThread.join();
        command->forgetDevice();
        return 1;
    } else {
        if (writerThread.join(kAbortWaitMs)) {
            command->forgetDevice();  // the port may be opened again at once
            return 1;
        }
        // Wine: the write runs on to its time-out. The thread keeps the command and its own
        // handle and frees them when it ends; the next start makes a new command.
        writerThread.release();
        command->release();
        command = nullptr;
        return 1;
    }
}

DWORD WINAPI CommandWriter::writerEntry(void* param) {
    Command* c = static_cast<Command*>(param);
    c->run();
    c->release();
    return 0;
}

void CommandWriter::Command::run() {
    DWORD written = 0;
    for (;;) {
        if (stage.load() != Writing) break;
        if (writeOnce(written)) {
            int writing = Writing;
            if (stage.compare_exchange_strong(writing, Reporting)) owner->report(written);
            break;
        }
        if (!wake) {
            Sleep(kRetryPauseMs);
        } else if (WaitForSingleObject(wake, kRetryPauseMs) != WAIT_TIMEOUT) {
            break;  // stopped
        }
    }
    // A stopped thread leaves its handle to stop or to the last release: stop may be using it.
    if (stage.load() == Reporting) forgetDevice();
}

// True when the command went out. A write that reports no byte sent is not a success: under
// flow control Windows and Wine end the write at its time-out with TRUE and 0 bytes, and
// nothing has left. On Wine's ptys the count is exact (checked against the bytes that
// arrived, for whole, held and released writes), so 0 really means nothing went out. A
// partial write counts; the rest is not sent.
bool CommandWriter::Command::writeOnce(DWORD& written) {
    written = 0;
    const BOOL ok = platform::writeFile(device, bytes, length, &written);
    return ok && (written > 0 || length == 0);
}

// On the writer thread, with the owner held by stop's wait.
void CommandWriter::report(std::uint32_t written) {
    if (completionCallback) completionCallback(buffer, written, completionContext);
    done.store(1);
}
