#include "celayer/win/ce_serial.h"

#include <atomic>

namespace {

// How long one read underneath waits for a byte before the layer looks at the release flag
// again, and also the longest a release waits for such a read to notice it: while bytes come,
// the reads take them as the desktop's do. A line that has carried nothing for this long is
// silent, and the read then sleeps in the driver instead (see ceCreateFile). Writes use it
// wherever the line holds them.
constexpr DWORD kPollMilliseconds = 20;

// One entry per handle the layer opened. Handles are claimed and freed with atomic operations
// only, so a call never waits on a lock that a closing thread holds. The events belong to the
// entry and outlive its handles.
struct LayerDevice {
    std::atomic<HANDLE> handle{nullptr};
    // The same device opened again for overlapped reads, or null: what the waiting read
    // waits on while the line is silent.
    HANDLE waiter = nullptr;
    HANDLE waiterDone = nullptr;  // its read's completion, manual reset
    HANDLE releasedEvent = nullptr;  // set once the reads are released, manual reset
    std::atomic<int> readsWait{0};
    std::atomic<int> writesWait{0};
    std::atomic<int> released{0};
    // Counts the aborts: a write fails when it changes while the write is under way.
    std::atomic<unsigned> writeAborts{0};
};

constexpr int kMaxLayerDevices = 32;
LayerDevice layerDevices[kMaxLayerDevices];

LayerDevice* findDevice(HANDLE device) {
    if (!device || device == INVALID_HANDLE_VALUE) return nullptr;
    for (LayerDevice& d : layerDevices)
        if (d.handle.load() == device) return &d;
    return nullptr;
}

LayerDevice* claimDevice(HANDLE device) {
    for (LayerDevice& d : layerDevices) {
        HANDLE expected = nullptr;
        if (d.handle.compare_exchange_strong(expected, device)) {
            if (!d.waiterDone) d.waiterDone = CreateEvent(nullptr, TRUE, FALSE, nullptr);
            if (!d.releasedEvent) d.releasedEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
            if (d.releasedEvent) ResetEvent(d.releasedEvent);
            d.waiter = nullptr;
            d.readsWait.store(0);
            d.writesWait.store(0);
            d.released.store(0);
            return &d;
        }
    }
    return nullptr;
}

void releaseReadsOf(LayerDevice& d) {
    d.released.store(1);
    if (d.releasedEvent) SetEvent(d.releasedEvent);
}

// Waits for one byte on the overlapped twin, for as long as it takes or until the reads are
// released (ceReadFile). TRUE with the byte; FALSE with the device's error, or ERROR_OPERATION_ABORTED.
BOOL awaitFirstByte(LayerDevice& d, char* byte) {
    OVERLAPPED io = {};
    io.hEvent = d.waiterDone;
    DWORD got = 0;
    if (!ReadFile(d.waiter, byte, 1, &got, &io)) {
        if (GetLastError() != ERROR_IO_PENDING) return FALSE;
        HANDLE ends[2] = {d.waiterDone, d.releasedEvent};
        if (WaitForMultipleObjects(2, ends, FALSE, INFINITE) != WAIT_OBJECT_0) {
            CancelIo(d.waiter);  // this thread's own read, the only one on the twin
            GetOverlappedResult(d.waiter, &io, &got, TRUE);
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        if (!GetOverlappedResult(d.waiter, &io, &got, TRUE)) return FALSE;
    }
    if (got == 1) return TRUE;
    // An empty completion without an error: the line has ended (Wine reports a vanished
    // device as a broken pipe, but an end of file means the same to the reader).
    SetLastError(ERROR_BROKEN_PIPE);
    return FALSE;
}

}  // namespace

// Under Wine a synchronous read cannot be released, and an overlapped one costs several round
// trips to the wineserver each, even with its byte already waiting: far too dear for a reader
// that takes one byte per call. So the handle the program gets stays synchronous and reads
// with short time-outs while bytes come; once a read has found the line silent, a second,
// overlapped handle on the same device sleeps in the driver for the next byte, waited for
// together with the release event, which is what lets closing end the read. Wine grants the
// second open; Windows would refuse it (the program asks for the device alone), and the
// layer then goes on with the short time-outs alone.
HANDLE ceCreateFile(LPCTSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                    DWORD flags, HANDLE templateFile) {
    HANDLE device = CreateFile(path, access, share, security, creation, flags, templateFile);
    if (device == INVALID_HANDLE_VALUE) return device;
    LayerDevice* d = claimDevice(device);
    if (!d) return device;  // untracked: the waiting read below is refused for it
    if (access & GENERIC_READ) {
        HANDLE waiter = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED, nullptr);
        COMMTIMEOUTS forTheByte = {};  // all 0: the read waits until its byte has come
        if (waiter != INVALID_HANDLE_VALUE && d->waiterDone && d->releasedEvent &&
            SetCommTimeouts(waiter, &forTheByte)) {
            d->waiter = waiter;
        } else if (waiter != INVALID_HANDLE_VALUE) {
            CloseHandle(waiter);
        }
    }
    return device;
}

BOOL ceSetCommTimeouts(HANDLE device, const COMMTIMEOUTS* timeouts) {
    if (!timeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LayerDevice* d = findDevice(device);
    const bool waitForByte = timeouts->ReadIntervalTimeout == 0 &&
                             timeouts->ReadTotalTimeoutMultiplier == 0 &&
                             timeouts->ReadTotalTimeoutConstant == 0;
    const bool waitForWrite =
        timeouts->WriteTotalTimeoutMultiplier == 0 && timeouts->WriteTotalTimeoutConstant == 0;
    if (!waitForByte && !waitForWrite) {
        if (d) {
            d->readsWait.store(0);
            d->writesWait.store(0);
        }
        COMMTIMEOUTS applied = *timeouts;
        return SetCommTimeouts(device, &applied);
    }
    if (!d) {
        // Not opened through the layer: nothing could release a read or write that waits.
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    COMMTIMEOUTS underneath = *timeouts;
    if (waitForByte) {
        underneath.ReadIntervalTimeout = 0;
        underneath.ReadTotalTimeoutMultiplier = 0;
        underneath.ReadTotalTimeoutConstant = kPollMilliseconds;
    }
    if (waitForWrite) underneath.WriteTotalTimeoutConstant = kPollMilliseconds;
    if (!SetCommTimeouts(device, &underneath)) return FALSE;
    d->readsWait.store(waitForByte ? 1 : 0);
    d->writesWait.store(waitForWrite ? 1 : 0);
    return TRUE;
}

BOOL ceReadFile(HANDLE device, void* buffer, DWORD size, DWORD* bytesRead) {
    DWORD got = 0;
    if (bytesRead) *bytesRead = 0;
    LayerDevice* d = findDevice(device);
    if (!d || !d->readsWait.load()) {
        BOOL ok = ReadFile(device, buffer, size, &got, nullptr);
        if (bytesRead) *bytesRead = got;
        return ok;
    }
    char* bytes = static_cast<char*>(buffer);
    for (;;) {
        if (d->released.load()) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        got = 0;
        if (!ReadFile(device, bytes, size, &got, nullptr)) return FALSE;
        if (got > 0 || size == 0) {
            if (bytesRead) *bytesRead = got;
            return TRUE;
        }
        // Nothing within the short time-out: normal, unless the device is gone, which on
        // Windows CE fails the read. (A vanished device under Wine returns empty reads, each
        // spinning until its time-out; only the status query tells.)
        DWORD errors = 0;
        COMSTAT status = {};
        if (!ClearCommError(device, &errors, &status)) return FALSE;
        if (d->waiter) {
            // The line is silent: sleep until its next byte.
            if (!awaitFirstByte(*d, bytes)) return FALSE;
            if (bytesRead) *bytesRead = 1;
            return TRUE;
        }
    }
}

// Each write underneath gives up after the short time-out; what it reports written has gone
// out (Wine's counts on a pty match the bytes that arrived, also for a write cut short by
// its time-out, which reports 0), so the rest is written next.
BOOL ceWriteFile(HANDLE device, const void* buffer, DWORD size, DWORD* bytesWritten) {
    if (bytesWritten) *bytesWritten = 0;
    LayerDevice* waiting = findDevice(device);
    if (!waiting || !waiting->writesWait.load()) {
        DWORD sent = 0;
        BOOL ok = WriteFile(device, buffer, size, &sent, nullptr);
        if (bytesWritten) *bytesWritten = sent;
        return ok;
    }
    const unsigned abortsBefore = waiting->writeAborts.load();
    const char* bytes = static_cast<const char*>(buffer);
    DWORD total = 0;
    while (total < size) {
        if (waiting->released.load() || waiting->writeAborts.load() != abortsBefore) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        DWORD sent = 0;
        const BOOL ok = WriteFile(device, bytes + total, size - total, &sent, nullptr);
        total += sent;
        if (bytesWritten) *bytesWritten = total;
        if (!ok) return FALSE;
    }
    return TRUE;
}

void ceReleaseReads(HANDLE device) {
    if (LayerDevice* d = findDevice(device)) releaseReadsOf(*d);
}

void ceAbortWrites(HANDLE device) {
    if (LayerDevice* d = findDevice(device)) ++d->writeAborts;
}

BOOL ceCloseHandle(HANDLE device) {
    if (LayerDevice* d = findDevice(device)) {
        releaseReadsOf(*d);
        HANDLE waiter = d->waiter;
        d->waiter = nullptr;
        d->handle.store(nullptr);
        if (waiter) CloseHandle(waiter);
    }
    return CloseHandle(device);
}

int ceToWin32ThreadPriority(int cePriority) {
    switch (cePriority) {
        case 0:
            return THREAD_PRIORITY_TIME_CRITICAL;
        case 1:
            return THREAD_PRIORITY_HIGHEST;
        case 2:
            return THREAD_PRIORITY_ABOVE_NORMAL;
        case 4:
            return THREAD_PRIORITY_BELOW_NORMAL;
        case 5:
        case 6:
            return THREAD_PRIORITY_LOWEST;
        case 7:
            return THREAD_PRIORITY_IDLE;
        default:
            return THREAD_PRIORITY_NORMAL;
    }
}

BOOL ceSetThreadPriority(HANDLE thread, int cePriority) {
    return SetThreadPriority(thread, ceToWin32ThreadPriority(cePriority));
}
