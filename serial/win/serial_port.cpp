#include "serial/serial_port.h"

#include <type_traits>

#include "celayer/win/platform.h"
#include "serial/line_framing.h"

static_assert(kNoParityCode == NOPARITY && kOneStopBitCode == ONESTOPBIT,
              "the framing rule speaks the platform's codes");

// The device is opened by the name type the program's platform calls take.
static_assert(std::is_same_v<TCHAR, PortNameChar>, "port names use the program's text calls");

namespace {
constexpr DWORD kDesktopTimeoutMs = 100;
// A device that is gone (a receiver unplugged) fails every read at once on Windows; under
// Wine its reads return empty, each spinning inside the call until its time-out. Reading
// again straight away would hold a core until the user closes the port, so after a failed
// read the reader waits this long (or until close) and asks the device before it reads again.
constexpr DWORD kRetryPauseMs = 50;
}  // namespace

SerialPort::SerialPort() {
    assignAsciiPortName(portName, "COM1:");
    lineBuffer.begin();
    wakeReader = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

SerialPort::~SerialPort() {
    close();
    if (wakeReader) CloseHandle(wakeReader);
}

int SerialPort::setPortName(const PortNameChar* name) { return assignPortName(portName, name); }

int SerialPort::open() {
    // A second open would start a second reader on this object and lose the first handle.
    if (isOpen.load() || readerThread.held() || handle) return 0;
    if (portName[0] == 0) return 0;

    PortNameChar devicePath[kDevicePathCapacity];
    devicePathFor(portName, devicePath);
    HANDLE device = platform::openDevice(devicePath);
    if (device == INVALID_HANDLE_VALUE) return 0;
    handle = device;

    SetupComm(handle, kDriverQueueBytes, kDriverQueueBytes);
    configure();
    stopRequested.store(0);
    deviceFailed = false;
    if (wakeReader) ResetEvent(wakeReader);

    // Open before the thread exists: a line callback that closes the port at once must find
    // it open and leave it closed. The thread runs only once it is known, so that such a
    // close knows it runs on the reader.
    isOpen.store(1);
    if (!readerThread.start(&SerialPort::readerEntry, this, kCeThreadPriorityBelowNormal)) {
        // Without a reader the port is of no use; do not leave the device held open.
        isOpen.store(0);
        closeDevice();
        return 0;
    }
    return 1;
}

int SerialPort::configure() { return configureDevice(handle, baudRate, parity, dataBits, stopBits); }

int configureDevice(HANDLE device, std::int32_t baudRate, char parity, std::uint8_t dataBits,
                    std::uint8_t stopBits) {
    DCB settings = {};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(device, &settings)) return 0;
    LineFraming framing;
    framing.binary = settings.fBinary != 0;
    framing.byteSize = settings.ByteSize;
    framing.parityChecking = settings.fParity != 0;
    framing.parity = settings.Parity;
    framing.stopBits = settings.StopBits;
    framing.baudRate = settings.BaudRate;
    applyRequestedFraming(framing, baudRate, parity, dataBits, stopBits);
    settings.fBinary = framing.binary ? TRUE : FALSE;
    settings.ByteSize = framing.byteSize;
    settings.fParity = framing.parityChecking ? TRUE : FALSE;
    settings.Parity = framing.parity;
    settings.StopBits = framing.stopBits;
    settings.BaudRate = framing.baudRate;
    if (!SetCommState(device, &settings)) return 0;

    COMMTIMEOUTS timeouts = {};
    if constexpr (platform::kClosingReleasesReads) {
        // No time-outs: a read waits for its byte; closing the port releases it.
        platform::setCommTimeouts(device, &timeouts);
        return 1;
    } else {
        timeouts.ReadIntervalTimeout = kDesktopTimeoutMs;
        timeouts.ReadTotalTimeoutMultiplier = kDesktopTimeoutMs;
        timeouts.ReadTotalTimeoutConstant = kDesktopTimeoutMs;
        timeouts.WriteTotalTimeoutMultiplier = kDesktopTimeoutMs;
        timeouts.WriteTotalTimeoutConstant = kDesktopTimeoutMs;
        return platform::setCommTimeouts(device, &timeouts) ? 1 : 0;
    }
}

// Closing order: stop flag, release the waiting read, wait for the thread, and only then close
// the device, so that the reader never uses a handle value after it has been closed (the
// value could name another object by then). The wait serves messages sent to this thread,
// because the reader may be inside a SendMessage to a window of this very thread.
int SerialPort::close() {
    isOpen.store(0);
    stopRequested.store(1);
    if (wakeReader) SetEvent(wakeReader);
    releaseWaitingRead();
    if (readerThread.isCurrent()) {
        // Called from the line callback: this thread cannot wait for itself. It reads no more
        // from the device and leaves without touching the object.
        if (readerLeave) *readerLeave = true;
        readerThread.release();
    } else {
        readerThread.join();
    }
    closeDevice();
    return 1;
}

void SerialPort::releaseWaitingRead() {
    // A read with time-outs returns within one by itself.
    if (handle) platform::releaseReads(handle);
}

void SerialPort::closeDevice() {
    if (!handle) return;
    platform::closeDevice(handle);
    handle = nullptr;
}

// Gives true when exactly one byte arrived. The reader keeps trying until a byte comes or
// the port is closed; after a failure it first pauses, then asks the device whether it
// answers again before it reads.
bool SerialPort::readOneByte(char& byte) {
    if (deviceFailed) {
        if (!pauseBeforeRetry() || !deviceAnswers()) return false;
        deviceFailed = false;
    }
    DWORD got = 0;
    const BOOL ok = platform::readFile(handle, &byte, 1, &got);
    if (ok && got == 1) {
        // The only writer: a plain increment, no locked instruction per byte.
        receivedBytes.store(receivedBytes.load(std::memory_order_relaxed) + 1,
                            std::memory_order_relaxed);
        return true;
    }
    // An empty read is the desktop's idle time-out, unless the device no longer answers.
    if (!ok || !deviceAnswers()) deviceFailed = true;
    return false;
}

// The driver's status query fails once the device is gone, and costs nothing when it is not.
bool SerialPort::deviceAnswers() {
    DWORD errors = 0;
    COMSTAT status = {};
    return ClearCommError(handle, &errors, &status) != 0;
}

// False when close ended the pause.
bool SerialPort::pauseBeforeRetry() {
    if (!wakeReader) {
        Sleep(kRetryPauseMs);
        return stopRequested.load() == 0;
    }
    return WaitForSingleObject(wakeReader, kRetryPauseMs) == WAIT_TIMEOUT;
}

DWORD WINAPI SerialPort::readerEntry(void* port) {
    static_cast<SerialPort*>(port)->readerLoop();
    return 0;
}

void SerialPort::readerLoop() {
    bool leave = false;
    readerLeave = &leave;
    runLineLoop(
        lineBuffer, [this](char& byte) { return readOneByte(byte); },
        [this, &leave] { return leave || stopRequested.load() != 0; },
        // The callback may close, even delete, the port; the stop check that follows it asks
        // `leave` first.
        [this](const char* text, int length) {
            if (lineCallback) lineCallback(text, length, this);
        });
    if (!leave) readerLeave = nullptr;
}
