// Sends one receiver command, composed in a fixed buffer, from a thread of its own so that
// the user interface never waits on the serial line.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "serial/command_composer.h"
#include "threads/win/worker_thread.h"

class CommandWriter : public CommandComposer {
public:
    using CompletionCallback = int (*)(const char* buffer, std::uint32_t written, void* context);

    CommandWriter() = default;
    // Stops the writer (see stop) and lets go of its command.
    virtual ~CommandWriter();

    CommandWriter(const CommandWriter&) = delete;
    CommandWriter& operator=(const CommandWriter&) = delete;

    // 0 when the device is null, a command is still under way (busy), the caller is the
    // writer thread of the last command (its completion callback) or no thread can be
    // started; 1 when the write is under way.
    int start(HANDLE device);
    // Always 1. Makes the writer free again at once, whatever its write is doing: a write that
    // keeps failing ends, a write the line holds is aborted, and where the platform cannot
    // abort it (Wine) the thread is left to finish that write on its own. The completion
    // callback is not called after stop has returned. On the writer thread itself (its
    // completion callback) it only marks the writer free.
    int stop();

    std::atomic<std::int32_t> busy{0};
    CompletionCallback completionCallback = nullptr;
    void* completionContext = nullptr;
    HANDLE portHandle = nullptr;
    // The thread of the last command, kept until its end has been waited for, or until stop
    // leaves it to finish a held write by itself.
    WorkerThread writerThread;
    std::atomic<std::int32_t> done{0};

private:
    struct Command;
    static DWORD WINAPI writerEntry(void* command);
    void report(std::uint32_t written);

    // The command on its way: its own copy of the bytes and of the device handle, shared by
    // this object and the writer thread. Reused for the next command once its thread has
    // ended; a thread left to finish a held write keeps it, and the next start makes a new one.
    Command* command = nullptr;
};
