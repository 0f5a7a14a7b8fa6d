// The yardstick: the same port opened as the programs open it, read as their reader reads,
// with nothing done with the bytes.
#include "bench/programs/passes.h"
#include "bench/programs/port_reading.h"
#include "bench/programs/run_folder.h"

namespace programbench {

namespace {

struct BareReader {
    HANDLE port;
    std::atomic<bool> stop{false};
    ReadCounts counts;
};

DWORD WINAPI bareReader(void* context) {
    auto& reader = *static_cast<BareReader*>(context);
    readUntilStopped(reader.port, reader.stop, reader.counts, [](char) {});
    return 0;
}

}  // namespace

int runBareLoop(const std::string& port, long rate, double seconds) {
    movePointerAway();
    BareReader reader;
    reader.port = openPortAsThePrograms(port, rate);
    if (reader.port == INVALID_HANDLE_VALUE) {
        fail("cannot open the port");
        return 1;
    }
    writeMarker("started");
    HANDLE thread = CreateThread(nullptr, 0, bareReader, &reader, 0, nullptr);
    long bytes = 0, lines = 0;
    markThePasses(seconds, reader.counts, bytes, lines);
    stopReading(reader.port, reader.stop, thread);
    platform::closeDevice(reader.port);
    writeReadResult(bytes, lines);
    return 0;
}

}  // namespace programbench
