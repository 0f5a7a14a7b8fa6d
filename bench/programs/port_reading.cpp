#include "bench/programs/port_reading.h"

#include "bench/programs/run_folder.h"

namespace programbench {

HANDLE openPortAsThePrograms(const std::string& port, long rate) {
    const std::string device = port + ":";
    TCHAR path[32] = {};
    for (std::size_t i = 0; i < device.size() && i + 1 < 32; ++i) path[i] = static_cast<TCHAR>(device[i]);
    HANDLE h = platform::openDevice(path);
    if (h == INVALID_HANDLE_VALUE) return h;
    SetupComm(h, 2048, 2048);
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.fBinary = TRUE;
    dcb.ByteSize = 8;
    dcb.fParity = FALSE;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.BaudRate = static_cast<DWORD>(rate);
    SetCommState(h, &dcb);
    COMMTIMEOUTS timeouts = {};
    if constexpr (!platform::kClosingReleasesReads) timeouts = {100, 100, 100, 100, 100};
    platform::setCommTimeouts(h, &timeouts);
    return h;
}

void markThePasses(double seconds, ReadCounts& counts, long& bytes, long& lines) {
    Sleep(3000);
    const long bytesBefore = counts.bytes.load(), linesBefore = counts.lines.load();
    writeMarker("cpu-begin");
    Sleep(static_cast<DWORD>(seconds * 1000));
    bytes = counts.bytes.load() - bytesBefore;
    lines = counts.lines.load() - linesBefore;
    writeMarker("cpu-end");
    awaitMarkerQuietly("exit", 60000);
}

void stopReading(HANDLE h, std::atomic<bool>& stop, HANDLE reader) {
    stop.store(true);
    platform::releaseReads(h);
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
}

void writeReadResult(long bytes, long lines, const std::string& more) {
    writeMarker("result", "bytes=" + std::to_string(bytes) + "\nlines=" + std::to_string(lines) + "\n" + more);
}

}  // namespace programbench
