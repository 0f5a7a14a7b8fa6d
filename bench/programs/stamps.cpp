/*
 * Turns a growing stamp file into cycles: each call to take() reads on from where the last one
 * stopped and parses the lines completed since, working out each cycle's second of day from its
 * RMC.
 */
#include "bench/programs/stamps.h"

#include <cstdio>

namespace programbench {

int secondOfDayOf(const std::string& rmc) {
    // "$GPRMC,hhmmss.sss,..."
    const std::size_t comma = rmc.find(',');
    if (comma == std::string::npos || rmc.size() < comma + 7) return -1;
    int digits[6];
    for (int i = 0; i < 6; ++i) {
        const char c = rmc[comma + 1 + i];
        if (c < '0' || c > '9') return -1;
        digits[i] = c - '0';
    }
    // Field "123519" gives 12 * 3600 + 35 * 60 + 19 = 45319; a fraction after it is ignored.
    return (digits[0] * 10 + digits[1]) * 3600 + (digits[2] * 10 + digits[3]) * 60 + digits[4] * 10 +
           digits[5];
}

StampReader::StampReader(const std::string& path) {
    // Sharing write and delete access lets another process hold the file open for writing
    // meanwhile.
    file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

StampReader::~StampReader() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

std::vector<Cycle> StampReader::take() {
    std::vector<Cycle> cycles;
    char buffer[8192];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) pending.append(buffer, got);
    std::size_t begin = 0;
    for (std::size_t end; (end = pending.find('\n', begin)) != std::string::npos; begin = end + 1) {
        const std::string line = pending.substr(begin, end - begin);
        Cycle c;
        long long ns = 0;
        int damaged = 0, used = 0;
        // %n is not counted in the result, so 3 means all the numbers were read; `used` is then
        // where the RMC starts.
        if (std::sscanf(line.c_str(), "%ld %lld %d %n", &c.number, &ns, &damaged, &used) < 3) continue;
        c.stampNs = ns;
        c.damaged = damaged != 0;
        c.rmc = line.substr(static_cast<std::size_t>(used));
        c.secondOfDay = secondOfDayOf(c.rmc);
        cycles.push_back(c);
    }
    // An unfinished last line stays in `pending` until its newline arrives.
    pending.erase(0, begin);
    return cycles;
}

}  // namespace programbench
