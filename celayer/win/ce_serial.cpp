#include "celayer/win/ce_serial.h"

#include <atomic>

namespace {

// How long one read or write underneath waits before the layer looks at the release flag
// again; this is also the longest a release waits for a waiting call to notice it.
constexpr DWORD kPollMilliseconds = 20;

// One entry per handle that uses the waiting read or write. Handles are claimed and freed
// with atomic operations only, so a call never waits on a lock that a closing thread holds.
struct WaitingDevice {
    std::atomic<HANDLE> handle{nullptr};
    std::atomic<int> readsWait{0};
    std::atomic<int> writesWait{0};
    std::atomic<int> released{0};
    // Counts the aborts: a write fails when it changes while the write is under way.
    std::atomic<unsigned> writeAborts{0};
};

constexpr int kMaxWaitingDevices = 32;
WaitingDevice waitingDevices[kMaxWaitingDevices];

WaitingDevice* findWaiting(HANDLE device) {
    if (!device) return nullptr;
    for (WaitingDevice& d : waitingDevices)
        if (d.handle.load() == device) return &d;
    return nullptr;
}

WaitingDevice* claimWaiting(HANDLE device) {
    if (WaitingDevice* d = findWaiting(device)) return d;
    for (WaitingDevice& d : waitingDevices) {
        HANDLE expected = nullptr;
        if (d.handle.compare_exchange_strong(expected, device)) {
            d.released.store(0);
            return &d;
        }
    }
    return nullptr;
}

void forget(HANDLE device) {
    if (WaitingDevice* d = findWaiting(device)) {
        d->released.store(1);
        d->handle.store(nullptr);
    }
}

}  // namespace

BOOL ceSetCommTimeouts(HANDLE device, const COMMTIMEOUTS* timeouts) {
    if (!timeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool waitForByte = timeouts->ReadIntervalTimeout == 0 &&
                             timeouts->ReadTotalTimeoutMultiplier == 0 &&
                             timeouts->ReadTotalTimeoutConstant == 0;
    const bool waitForWrite =
        timeouts->WriteTotalTimeoutMultiplier == 0 && timeouts->WriteTotalTimeoutConstant == 0;
    if (!waitForByte && !waitForWrite) {
        forget(device);
        COMMTIMEOUTS applied = *timeouts;
        return SetCommTimeouts(device, &applied);
    }
    COMMTIMEOUTS underneath = *timeouts;
    if (waitForByte) {
        underneath.ReadIntervalTimeout = 0;
        underneath.ReadTotalTimeoutMultiplier = 0;
        underneath.ReadTotalTimeoutConstant = kPollMilliseconds;
    }
    if (waitForWrite) underneath.WriteTotalTimeoutConstant = kPollMilliseconds;
    if (!SetCommTimeouts(device, &underneath)) return FALSE;
    WaitingDevice* waiting = claimWaiting(device);
    if (!waiting) {
        // No room to track the handle: reads would return after the short time-out with no
        // data, which the program treats as "nothing yet" and reads again, and writes would
        // give up after it. Say so to the caller.
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return FALSE;
    }
    waiting->readsWait.store(waitForByte ? 1 : 0);
    waiting->writesWait.store(waitForWrite ? 1 : 0);
    return TRUE;
}

BOOL ceReadFile(HANDLE device, void* buffer, DWORD size, DWORD* bytesRead) {
    DWORD got = 0;
    if (bytesRead) *bytesRead = 0;
    WaitingDevice* waiting = findWaiting(device);
    if (!waiting || !waiting->readsWait.load()) {
        BOOL ok = ReadFile(device, buffer, size, &got, nullptr);
        if (bytesRead) *bytesRead = got;
        return ok;
    }
    for (;;) {
        if (waiting->released.load()) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        got = 0;
        if (!ReadFile(device, buffer, size, &got, nullptr)) return FALSE;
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
    }
}

// Each write underneath gives up after the short time-out; what it reports written has gone
// out (Wine's counts on a pty match the bytes that arrived, also for a write cut short by
// its time-out, which reports 0), so the rest is written next.
BOOL ceWriteFile(HANDLE device, const void* buffer, DWORD size, DWORD* bytesWritten) {
    if (bytesWritten) *bytesWritten = 0;
    WaitingDevice* waiting = findWaiting(device);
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
    if (WaitingDevice* d = findWaiting(device)) d->released.store(1);
}

void ceAbortWrites(HANDLE device) {
    if (WaitingDevice* d = findWaiting(device)) ++d->writeAborts;
}

BOOL ceCloseHandle(HANDLE device) {
    forget(device);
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
