// orbisk-gpssim: simulated NMEA receivers on pseudo-terminals, one per COM port of a test bed.
// See README.md beside this file for the bed layout, the sources and the control commands.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/gpssim/civil_time.h"
#include "tools/gpssim/command_mode.h"
#include "tools/gpssim/control.h"
#include "tools/gpssim/host.h"
#include "tools/gpssim/settings.h"
#include "tools/gpssim/simulator.h"

namespace {

using gpssim::Settings;
using gpssim::Simulator;

// The only state the handler shares with the program; sig_atomic_t makes the store whole even when
// it interrupts a read.
volatile std::sig_atomic_t stopSignal = 0;

void usage() {
    std::fprintf(stderr,
                 "usage: orbisk-gpssim --bed DIR [--port COMn=SOURCE[,rate=N][,paced|burst|fast|flood][,pace=rmc|N]\n"
                 "                                   [,queue=N][,stamps][,seed=N][,start=T][,clock=T]]...\n"
                 "                     [--seed N] [--start 2026-12-21T08:00:00Z] [--fast]\n"
                 "       orbisk-gpssim ctl DIR [--timeout MS] COMMAND [WORDS...]\n"
                 "SOURCE: scenario | globe | replay:FILE | silent | absent\n");
}

// Sets a flag and nothing more, since logging or closing files is not allowed inside a signal
// handler. The clean-up happens in main once run returns.
void onSignal(int) { stopSignal = 1; }

}  // namespace

// Reads all options first, then sets up the simulator, configures its ports, announces it and runs
// until a signal. Exit status is 0 after a stop, 1 when the set-up fails and 2 for bad arguments.
int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "ctl") == 0) return gpssim::runCommandMode(argc - 2, argv + 2);
    std::string bed;
    Settings defaults;
    std::vector<std::pair<int, std::vector<std::string>>> portArgs;
    bool allFast = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves i past it, so the loop does not read it as an
        // option. When there is none the program ends here, before anything has been set up.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--bed") {
            bed = value();
        } else if (a == "--seed") {
            defaults.seed = static_cast<std::uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
        } else if (a == "--start") {
            std::string v = value();
            if (!gpssim::parseIsoUtc(v.c_str(), &defaults.start)) {
                std::fprintf(stderr, "orbisk-gpssim: bad --start %s\n", v.c_str());
                return 2;
            }
        } else if (a == "--fast") {
            allFast = true;
        } else if (a == "--port") {
            std::string v = value();
            std::size_t eq = v.find('=');
            // Only the first '=' separates port from settings: "COM3=scenario,rate=4800" leaves
            // "scenario" and "rate=4800" as words. Without any '=' the number is 0, which is
            // refused below.
            int n = eq == std::string::npos ? 0 : gpssim::parsePort(v.substr(0, eq));
            if (n == 0) {
                std::fprintf(stderr, "orbisk-gpssim: bad --port %s\n", v.c_str());
                return 2;
            }
            // Kept as words until the loop is over, so a --seed or --start given after a --port
            // still reaches that port through the defaults.
            portArgs.push_back({n, gpssim::splitWords(v.substr(eq + 1), ',')});
        } else {
            usage();
            return 2;
        }
    }
    if (bed.empty()) {
        usage();
        return 2;
    }
    ::signal(SIGTERM, onSignal);
    ::signal(SIGINT, onSignal);
    ::signal(SIGHUP, onSignal);
    ::signal(SIGPIPE, SIG_IGN);

    // Eleven ports with their queues: too big for the stack.
    auto simulator = std::make_unique<Simulator>(bed, defaults);
    Simulator& sim = *simulator;
    if (!sim.setUp()) return 1;
    for (auto& [n, words] : portArgs) {
        if (allFast) words.push_back("fast");
        Settings s;
        std::string error;
        // Parsing fills a fresh Settings from the defaults, so one port's words do not leak into
        // the next. A failure on any port undoes the set-up, including ports already configured.
        if (!gpssim::parseSettings(words, defaults, &s, &error) || !sim.configure(n, s, &error)) {
            std::fprintf(stderr, "orbisk-gpssim: COM%d: %s\n", n, error.c_str());
            sim.tearDown();
            return 2;
        }
    }
    // Written only once every port is configured, so whoever waits for this file finds them all in
    // place.
    gpssim::writeWholeFile(bed + "/" + gpssim::control::kReadyFile, std::to_string(getpid()) + "\n");
    gpssim::logf("ready, bed %s", bed.c_str());
    sim.run(stopSignal);
    sim.tearDown();
    gpssim::logf("stopped");
    return 0;
}
