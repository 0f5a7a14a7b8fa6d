// Decoding throughput over a real receiver capture: every line of the capture, the four
// sentence types mixed with the others the receiver sends, fed to one decoder as the serial
// reader would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nmea/nmea_decoder.h"

namespace {

// An unopenable file gives an empty list, which decodeCapture reports as a skipped benchmark.
std::vector<std::string> captureLines(const char* name) {
    std::vector<std::string> lines;
    std::string path = std::string(ORBISK_CAPTURE_DIR) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return lines;
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        line.push_back(static_cast<char>(c));
        // CR and LF each end a line and stay in it, so "\r\n" leaves a lone "\n" that the '$' test
        // drops. Bytes after the last terminator are never added.
        if (c == '\r' || c == '\n') {
            if (line[0] == '$') lines.push_back(line);
            line.clear();
        }
    }
    std::fclose(f);
    return lines;
}

void decodeCapture(benchmark::State& state, const char* name) {
    const std::vector<std::string> lines = captureLines(name);
    if (lines.empty()) {
        state.SkipWithError("capture not found (expected ../shared/data)");
        return;
    }
    // Built outside the timed loop, so only decode calls are measured and whatever state the
    // decoder holds carries over between passes.
    NmeaDecoder decoder;
    GpsFix fix{};
    int decoded = 0;
    for (auto _ : state) {
        for (const std::string& line : lines)
            decoded += decoder.decode(line.data(), static_cast<int>(line.size()), &fix);
        benchmark::DoNotOptimize(fix);
    }
    benchmark::DoNotOptimize(decoded);
    // Counts every line fed in, whether or not it decoded.
    const double sentences = static_cast<double>(state.iterations()) * lines.size();
    state.counters["sentences/s"] = benchmark::Counter(sentences, benchmark::Counter::kIsRate);
    // The rate is inverted: 2,000,000 sentences in one second give 0.002, whose inverse is 500 ns
    // each.
    state.counters["ns/sentence"] = benchmark::Counter(sentences * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(decodeCapture, haicom_305N, "haicom-305N.log");
BENCHMARK_CAPTURE(decodeCapture, bu353s4, "bu353s4.log");

}  // namespace

BENCHMARK_MAIN();
