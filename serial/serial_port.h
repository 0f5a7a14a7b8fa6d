// One serial communications port with its reader thread, which cuts the received bytes into
// lines and hands every line that starts with "$" to the line callback.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "serial/line_assembler.h"
#include "serial/port_name.h"
#include "threads/win/worker_thread.h"

// The driver's queue each way: what a receiver sends beyond it while the reader is behind is
// dropped, as a UART's driver drops it.
inline constexpr DWORD kDriverQueueBytes = 2048;

// The framing a port puts on its line: 8 data bits, no parity, one stop bit.
inline constexpr char kPortParity = 'N';
inline constexpr std::uint8_t kPortDataBits = 8;
inline constexpr std::uint8_t kPortStopBits = 1;

// Puts the requested framing (line_framing.h) and the port's time-outs on an open device: on
// the desktop 100 ms ones, after which an empty read tells the reader to ask whether the device
// is still there; none on Pocket PC, whose reads wait for their byte until closing releases
// them. 1 on success.
int configureDevice(HANDLE device, std::int32_t baudRate, char parity, std::uint8_t dataBits,
                    std::uint8_t stopBits);

class SerialPort {
public:
    using LineCallback = int (*)(const char* text, int length, SerialPort* port);

    SerialPort();
    // Ends the reader thread and closes the device when the owner has not done so.
    virtual ~SerialPort();

    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // 1 when the name was taken; an empty name keeps the current one (0), a name that does not
    // fit empties it so that the next open fails (0).
    int setPortName(const PortNameChar* name);
    // 1 on success. Refuses (0) while the port is open.
    int open();
    int configure();
    // Always 1. Returns once the reader thread has ended, except when called on the reader
    // thread itself (from inside the line callback), which then ends as soon as it returns.
    int close();
    void readerLoop();

    // Bytes read from the device since construction, wrapping; written by the reader thread
    // alone, read by others to tell whether the line is carrying anything.
    std::uint32_t bytesReceived() const { return receivedBytes.load(std::memory_order_relaxed); }

    std::atomic<std::int32_t> isOpen{0};
    HANDLE handle = nullptr;
    LineCallback lineCallback = nullptr;
    LineAssembler lineBuffer;
    PortNameChar portName[kPortNameCapacity];
    std::int32_t baudRate = 4800;
    char parity = kPortParity;
    std::uint8_t dataBits = kPortDataBits;
    std::uint8_t stopBits = kPortStopBits;
    // Kept until close on both programs: close waits on it for the thread's end.
    WorkerThread readerThread;
    std::atomic<std::int32_t> stopRequested{0};

private:
    static DWORD WINAPI readerEntry(void* port);
    bool readOneByte(char& byte);
    bool deviceAnswers();
    bool pauseBeforeRetry();
    void releaseWaitingRead();
    void closeDevice();

    std::atomic<std::uint32_t> receivedBytes{0};
    // Set by close: ends the reader's pause between retries on a failed device at once.
    HANDLE wakeReader = nullptr;
    // Reader thread only: the last read failed or the device stopped answering.
    bool deviceFailed = false;
    // Points at a flag on the reader thread's own stack while it runs. A close on the reader
    // thread sets it, so that after the callback returns the thread leaves without touching
    // the object, which its owner may already have deleted.
    bool* readerLeave = nullptr;
};
