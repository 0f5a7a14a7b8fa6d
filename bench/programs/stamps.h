// The simulator's stamps: "<cycle> <ns> <lost bytes 0|1> <RMC up to its checksum>" per line,
// one for each cycle it sent, read as the file grows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace programbench {

struct Cycle {
    long number = 0;
    std::int64_t stampNs = 0;
    bool damaged = false;
    std::string rmc;
    int secondOfDay = -1;  // its UTC time, -1 when it has none
};

int secondOfDayOf(const std::string& rmc);

class StampReader {
public:
    explicit StampReader(const std::string& path);
    ~StampReader();
    StampReader(const StampReader&) = delete;
    StampReader& operator=(const StampReader&) = delete;

    bool ok() const { return file != INVALID_HANDLE_VALUE; }
    // The cycles stamped since the last call.
    std::vector<Cycle> take();

private:
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string pending;
};

}  // namespace programbench
