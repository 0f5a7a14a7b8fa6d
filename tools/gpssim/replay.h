// A recorded receiver's output, cut into the cycles a replay sends: each ends with its RMC, as a
// receiver's second does, and keeps the gap to the next that the recording shows. Plain C++.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gpssim {

struct Recording {
    std::vector<std::string> lines;       // each with its line end as recorded
    std::vector<std::size_t> cycleEnds;   // index one past each cycle's last line
    std::vector<double> cycleGaps;        // seconds from each cycle to the next, as recorded
};

// Reads a capture; lines starting "#" are its header. On failure *error says why.
bool loadRecording(const std::string& path, Recording* out, std::string* error);

}  // namespace gpssim
