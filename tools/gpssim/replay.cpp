#include "tools/gpssim/replay.h"

#include <cstdio>
#include <cstdlib>

namespace gpssim {

namespace {

// The time of day of an RMC sentence in seconds ("$GPRMC,095255.810,V,..." is 35575.81), or -1.
double rmcSecondOfDay(const std::string& line) {
    if (line.size() < 14 || line[0] != '$' || line.compare(3, 4, "RMC,") != 0) return -1;
    const char* t = line.c_str() + 7;
    for (int i = 0; i < 6; ++i)
        if (t[i] < '0' || t[i] > '9') return -1;
    auto two = [](const char* d) { return (d[0] - '0') * 10 + (d[1] - '0'); };
    double seconds = two(t) * 3600 + two(t + 2) * 60 + two(t + 4);
    if (t[6] == '.') seconds += std::strtod(t + 6, nullptr);
    return seconds;
}

// Seconds from each cycle to the next by the recorded RMC times: a gap the recording shows
// (a receiver that skipped a second, a five-cycle-a-second one) is kept; a cycle without a
// time, a jump back (the loop to the start) or beyond a minute counts one second.
std::vector<double> recordedGaps(const std::vector<std::string>& lines, const std::vector<std::size_t>& ends) {
    std::vector<double> times;
    std::size_t first = 0;
    for (std::size_t end : ends) {
        double t = -1;
        for (std::size_t i = first; i < end && t < 0; ++i) t = rmcSecondOfDay(lines[i]);
        times.push_back(t);
        first = end;
    }
    std::vector<double> gaps(times.size(), 1.0);
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
        if (times[i] < 0 || times[i + 1] < 0) continue;
        double gap = times[i + 1] - times[i];
        if (gap < -43200) gap += 86400;  // past midnight
        if (gap > 0 && gap <= 60) gaps[i] = gap;
    }
    return gaps;
}

}  // namespace

bool loadRecording(const std::string& path, Recording* out, std::string* error) {
    std::vector<std::string> lines;
    std::vector<std::size_t> ends;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    auto take = [&] {
        if (!line.empty() && line[0] != '#') {
            lines.push_back(line);
            // A cycle ends with each RMC, as a receiver's second does.
            if (line.size() > 6 && line[0] == '$' && line.compare(3, 3, "RMC") == 0) ends.push_back(lines.size());
        }
        line.clear();
    };
    for (int c; (c = std::fgetc(f)) != EOF;) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') take();
    }
    take();  // a last line without its line end is replayed as recorded
    std::fclose(f);
    if (lines.empty()) {
        *error = "no sentences in " + path;
        return false;
    }
    if (ends.empty() || ends.back() != lines.size()) ends.push_back(lines.size());
    out->cycleGaps = recordedGaps(lines, ends);
    out->lines = std::move(lines);
    out->cycleEnds = std::move(ends);
    return true;
}

}  // namespace gpssim
