// Sends one receiver command, composed in a fixed buffer, from a thread of its own so that
// the user interface never waits on the serial line.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "serial/command_composer.h"

class CommandWriter : public CommandComposer {
public:
    using CompletionCallback = int (*)(const char* buffer, std::uint32_t written, void* context);

    CommandWriter() = default;
    // Stops the writer and waits for its thread, which reads the buffer and this object.
    virtual ~CommandWriter();

    CommandWriter(const CommandWriter&) = delete;
    CommandWriter& operator=(const CommandWriter&) = delete;

    // 0 when the device is null, a command is still under way (busy) or no thread can be
    // started; 1 when the write is under way.
    int start(HANDLE device);
    // Always 1. Makes the writer free again; returns once the writer thread has ended, except
    // on the writer thread itself (its completion callback), which ends as soon as it returns.
    int stop();

    std::atomic<std::int32_t> busy{0};
    CompletionCallback completionCallback = nullptr;
    void* completionContext = nullptr;
    HANDLE portHandle = nullptr;
    // Kept until the thread's end has been waited for, on both programs.
    HANDLE writerThread = nullptr;
    std::atomic<std::int32_t> done{0};

private:
    static DWORD WINAPI writerEntry(void* writer);
    void writeLoop();
    void reapThread();

    std::atomic<DWORD> writerThreadId{0};
    // See SerialPort::readerLeave: set by a stop on the writer thread itself.
    bool* writerLeave = nullptr;
};
