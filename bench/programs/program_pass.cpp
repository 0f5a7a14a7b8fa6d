// The program's passes: a quiet one for the script's CPU reading, then a watched one in which
// each cycle's RMC is looked for in the sentence log and the status view's time text is
// polled on the screen.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/programs/passes.h"
#include "bench/programs/program_windows.h"
#include "bench/programs/run_folder.h"
#include "bench/programs/stamps.h"
#include "bench/programs/time_text.h"

namespace programbench {

namespace {

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

struct Count {
    long sent = 0, decoded = 0, damaged = 0;
    std::vector<Cycle> missing;  // never seen in the log
    double longestRoundMs = 0;   // between two looks at the log
    bool searchBroken = false;
    // From an RMC's last byte on the line to the log found holding it, for each cycle found
    // (looked for every 25 ms, so each sample is up to a round late).
    std::vector<double> logLatencyMs;
};

// How long after the watched pass a cycle stamped in it may still be found, in the log or on the
// screen.
constexpr std::int64_t kSettleNs = 2000000000;

// Counts the cycles stamped in [begin, end) whose RMC reaches the log, and keeps every cycle
// read in `all`. The log shows lines in the order received, so once a later cycle is there an
// earlier one still missing never came; each cycle is asked about until that is settled (or,
// after the end, for kSettleNs more). The log can skip a line the fix still got: a batch longer
// than the log's 101 entries (a second's lines at a fast rate) leaves only its newest lines to
// be seen. So the caller also asks the status view. A cycle missing here is only noted:
// reading the whole log now would send the program's user-interface thread two hundred
// messages in the middle of the pass being measured.
Count countDecoded(const Program& program, StampReader& stamps, std::int64_t begin, std::int64_t end,
                   std::vector<Cycle>* all) {
    Count count;
    // A line that cannot be there must not be found: the search really searches.
    if (program.logHas("$GPRMC,not a sentence")) count.searchBroken = true;
    std::deque<Cycle> pending;
    const std::int64_t settle = end + kSettleNs;
    std::int64_t previous = nowNs();
    for (;;) {
        const std::int64_t now = nowNs();
        count.longestRoundMs = std::max(count.longestRoundMs, static_cast<double>(now - previous) / 1e6);
        previous = now;
        for (Cycle& c : stamps.take()) {
            all->push_back(c);
            if (c.stampNs < begin || c.stampNs >= end) continue;
            ++count.sent;
            if (c.damaged) ++count.damaged;
            pending.push_back(c);
        }
        auto found = [&] {
            count.logLatencyMs.push_back(static_cast<double>(nowNs() - pending.front().stampNs) / 1e6);
            ++count.decoded;
            pending.pop_front();
        };
        while (!pending.empty()) {
            if (program.logHas(pending.front().rmc)) {
                found();
            } else if (pending.size() > 1 && program.logHas(pending.back().rmc)) {
                // A later one is there. Asked once more, as a batch of lines may have come in
                // between the two questions, the earlier one is there now or never came.
                if (program.logHas(pending.front().rmc)) {
                    found();
                    continue;
                }
                count.missing.push_back(pending.front());
                pending.pop_front();
            } else {
                break;
            }
        }
        if (now >= settle || (now >= end && pending.empty())) {
            count.missing.insert(count.missing.end(), pending.begin(), pending.end());
            break;
        }
        // At 115200 bit/s the log's 101 entries hold about half a second of lines.
        Sleep(25);
    }
    return count;
}

// The counting, on a thread of its own beside the pixel poller, so that neither waits for
// the other.
struct CountingJob {
    const Program* program;
    StampReader* stamps;
    std::int64_t begin, end;
    std::vector<Cycle> cycles;
    Count count;
    static DWORD WINAPI run(void* context) {
        auto* job = static_cast<CountingJob*>(context);
        job->count = countDecoded(*job->program, *job->stamps, job->begin, job->end, &job->cycles);
        return 0;
    }
};

struct Change {
    std::int64_t ns;
    std::uint64_t signature;
};

struct Polling {
    std::vector<Change> changes;
    long grabs = 0;
    double grabMedianUs = 0, grabP99Us = 0;
};

// Polls the time text on the screen until `end`, noting every change of its pixels. One look
// every quarter of a millisecond is fine enough for a figure in milliseconds, and leaves the X
// server (which the program draws through too) mostly to the program.
constexpr std::int64_t kPollPeriodNs = 250000;

Polling pollTimeText(const Program& program, const RECT& box, std::int64_t end) {
    Polling result;
    POINT origin = {0, 0};
    ClientToScreen(program.status, &origin);
    ScreenRegion region(origin.x + box.left, origin.y + box.top, box.right - box.left, box.bottom - box.top);
    std::vector<double> gaps;
    gaps.reserve(1 << 20);
    std::int64_t last = nowNs();
    std::uint64_t shown = region.grab();
    std::int64_t lastMiddle = (last + nowNs()) / 2;  // when the previous grab looked, about
    last = nowNs();
    for (std::int64_t now = last; now < end; now = nowNs()) {
        while (now - last < kPollPeriodNs) {
            YieldProcessor();
            now = nowNs();
        }
        const std::uint64_t signature = region.grab();
        const std::int64_t after = nowNs();
        ++result.grabs;
        if (gaps.size() < gaps.capacity()) gaps.push_back(static_cast<double>(after - last) / 1000.0);
        last = after;
        const std::int64_t middle = (now + after) / 2;
        if (signature != shown) {
            // The change happened between the previous look and this one: take the middle.
            result.changes.push_back({(lastMiddle + middle) / 2, signature});
            shown = signature;
        }
        lastMiddle = middle;
    }
    result.grabMedianUs = percentile(gaps, 0.5);
    result.grabP99Us = percentile(gaps, 0.99);
    return result;
}

struct Latency {
    std::vector<double> ms;
    long unrecognised = 0;
    std::vector<const Cycle*> shown;  // the cycles whose time the view showed
};

// Each change to a new second, matched with the newest cycle of that second stamped before it.
// Cycles stamped from `end` on count as shown but give no latency sample.
Latency latencyOf(const std::vector<Change>& changes, const std::vector<Cycle>& cycles,
                  const TimeSignatures& signatures, std::int64_t end) {
    Latency result;
    std::unordered_map<int, std::vector<const Cycle*>> bySecond;  // each in stamp order
    for (const Cycle& c : cycles) bySecond[c.secondOfDay].push_back(&c);
    for (const Change& change : changes) {
        const int second = signatures.secondOf(change.signature);
        const Cycle* carrier = nullptr;
        if (second >= 0)
            for (const Cycle* c : bySecond[second])
                if (c->stampNs <= change.ns) carrier = c;
        if (!carrier) {
            ++result.unrecognised;  // caught mid-copy, or something else drawn there
            continue;
        }
        if (carrier->stampNs < end) result.ms.push_back(static_cast<double>(change.ns - carrier->stampNs) / 1e6);
        result.shown.push_back(carrier);
    }
    return result;
}

}  // namespace

// A silent line: nothing is sent, so there is nothing to count or to see; only the quiet pass.
int watchSilentLine(Program& program, double seconds) {
    Sleep(runInMs());
    note("quiet pass, silent line");
    writeMarker("cpu-begin");
    Sleep(static_cast<DWORD>(seconds * 1000));
    writeMarker("cpu-end");
    writeMarker("result", "sent=0\ndecoded=0\ndamaged=0\n");
    awaitMarker("exit");
    const bool exited = program.exit();
    writeMarker("closed", exited ? "exit\n" : "terminated\n");
    return 0;
}

int runProgram(const std::string& exe, const std::string& port, const std::string& rate, double seconds,
               const std::string& stampPath) {
    movePointerAway();
    Program program;
    if (!program.start(exe)) {
        fail("the program did not come up");
        return 1;
    }
    writeMarker("started", std::to_string(program.pid) + "\n");
    if (!awaitMarker("go")) return 1;
    note("opening the port");
    if (!program.open((port + ":").c_str(), rate.c_str())) {
        fail("could not open the port in the program");
        return 1;
    }
    movePointerAway();
    if (stampPath == "-") return watchSilentLine(program, seconds);
    StampReader stamps(stampPath);
    if (!stamps.ok()) {
        fail("no stamp file");
        return 1;
    }
    // Let the stream settle: the first cycles after the open, and the first redraws.
    Sleep(runInMs());
    stamps.take();

    // The quiet pass: the script reads the CPU times while this side only sleeps.
    note("quiet pass");
    writeMarker("cpu-begin");
    Sleep(static_cast<DWORD>(seconds * 1000));
    writeMarker("cpu-end");
    const std::vector<Cycle> quiet = stamps.take();

    note("learning the time text");
    RECT client;
    GetClientRect(program.status, &client);
    TimeSignatures signatures(client.right, client.bottom);
    if (!signatures.found()) {
        fail("the renderer draws no time");
        return 1;
    }
    // Every second the next pass can show: from the newest stamp on, at the pace the quiet
    // pass saw (fast streams move one second a cycle), with room for the time spent learning.
    const double cyclesPerSecond = std::max(1.0, static_cast<double>(quiet.size()) / seconds);
    const int ahead = static_cast<int>(cyclesPerSecond * (seconds + 5) * 1.3) + 30;
    const int from = !quiet.empty() && quiet.back().secondOfDay >= 0 ? quiet.back().secondOfDay : 0;
    signatures.learn((from + 86400 - 30) % 86400, ahead + 30);

    // The watched pass: cycles counted in the log on one thread, the screen polled on this one.
    note("watched pass");
    std::vector<Cycle> cycles = stamps.take();
    CountingJob job{&program, &stamps, nowNs(), 0, {}, {}};
    job.end = job.begin + static_cast<std::int64_t>(seconds * 1e9);
    HANDLE counter = CreateThread(nullptr, 0, &CountingJob::run, &job, 0, nullptr);
    if (!counter) {
        fail("cannot start the counting thread");
        return 1;
    }
    // The screen is watched as long as the log, so a cycle stamped late in the pass can be
    // seen on either.
    const Polling polling = pollTimeText(program, signatures.region(), job.end + kSettleNs);
    WaitForSingleObject(counter, INFINITE);
    CloseHandle(counter);
    if (job.count.searchBroken) {
        fail("the log search finds what is not there");
        return 1;
    }
    cycles.insert(cycles.end(), job.cycles.begin(), job.cycles.end());
    const Latency latency = latencyOf(polling.changes, cycles, signatures, job.end);

    // Decoded: its RMC reached the log, or the view showed its time.
    Count& count = job.count;
    long onlyShown = 0;
    long neither = 0;
    for (const Cycle& m : count.missing) {
        const bool shown = std::any_of(latency.shown.begin(), latency.shown.end(),
                                       [&](const Cycle* c) { return c->number == m.number; });
        if (shown) {
            ++onlyShown;
        } else if (++neither <= 5) {
            const std::string name = "missing-" + std::to_string(m.number);
            writeMarker(name.c_str(), m.rmc + "\n");
        }
    }
    count.decoded += onlyShown;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "sent=%ld\ndecoded=%ld\ndamaged=%ld\nlatency_samples=%zu\nlatency_median_ms=%.2f\n"
                  "latency_p90_ms=%.2f\nlatency_min_ms=%.2f\nlatency_max_ms=%.2f\nchanges=%zu\nunrecognised=%ld\n"
                  "grab_median_us=%.0f\ngrab_p99_us=%.0f\nnot_in_log=%ld\nlog_round_max_ms=%.0f\n"
                  "log_latency_samples=%zu\nlog_latency_median_ms=%.0f\nlog_latency_p90_ms=%.0f\n",
                  count.sent, count.decoded, count.damaged, latency.ms.size(), percentile(latency.ms, 0.5),
                  percentile(latency.ms, 0.9), percentile(latency.ms, 0.0), percentile(latency.ms, 1.0),
                  polling.changes.size(), latency.unrecognised, polling.grabMedianUs, polling.grabP99Us,
                  onlyShown, count.longestRoundMs, count.logLatencyMs.size(),
                  percentile(count.logLatencyMs, 0.5), percentile(count.logLatencyMs, 0.9));
    writeMarker("result", text);
    awaitMarker("exit");
    const bool exited = program.exit();
    writeMarker("closed", exited ? "exit\n" : "terminated\n");
    return 0;
}

}  // namespace programbench
