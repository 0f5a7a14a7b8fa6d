/*
 * Times the reading of a serial port from open to result. The reading thread alone adds to the
 * counters; markThePasses only samples them from another thread. Callers close the port
 * themselves, after stopReading returns.
 */
#include "bench/programs/port_reading.h"

#include "bench/programs/run_folder.h"
#include "serial/port_name.h"
#include "serial/serial_port.h"

namespace programbench {

HANDLE openPortAsThePrograms(const std::string& port, long rate) {
    PortNameChar name[kPortNameCapacity];
    assignAsciiPortName(name, (port + ":").c_str());
    PortNameChar path[kDevicePathCapacity];
    devicePathFor(name, path);
    HANDLE h = platform::openDevice(path);
    if (h == INVALID_HANDLE_VALUE) return h;
    SetupComm(h, kDriverQueueBytes, kDriverQueueBytes);
    configureDevice(h, static_cast<std::int32_t>(rate), kPortParity, kPortDataBits, kPortStopBits);
    return h;
}

void markThePasses(double seconds, ReadCounts& counts, long& bytes, long& lines, std::atomic<bool>* runIn) {
    Sleep(runInMs());
    // Cleared before the first sample, so that run-in work stays out of the counted seconds.
    if (runIn) runIn->store(false);
    const long bytesBefore = counts.bytes.load(), linesBefore = counts.lines.load();
    writeMarker("cpu-begin");
    Sleep(static_cast<DWORD>(seconds * 1000));
    // The totals include the run-in: 1000 before and 5000 now give 4000.
    bytes = counts.bytes.load() - bytesBefore;
    lines = counts.lines.load() - linesBefore;
    writeMarker("cpu-end");
    awaitMarkerQuietly("exit", 60000);
}

void stopReading(HANDLE h, std::atomic<bool>& stop, HANDLE reader) {
    // Set before the release: a reader woken with the flag still clear could start another read
    // and keep the wait from ending.
    stop.store(true);
    platform::releaseReads(h);
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
}

void writeReadResult(long bytes, long lines, const std::string& more) {
    writeMarker("result", "bytes=" + std::to_string(bytes) + "\nlines=" + std::to_string(lines) + "\n" + more);
}

}  // namespace programbench
