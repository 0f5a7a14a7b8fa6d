// The Windows half of tools/program-bench.sh: it drives a real Orbisk program on the test bed as
// a user would (port and bit rate chosen in the combo boxes, "Open GPS" pressed, on Pocket PC the
// "GPS Status" tab tapped), and measures from outside what the user would see:
//   - cycles decoded: each cycle's RMC, as the simulator's stamp file names it, looked for in
//     the program's sentence log (one LB_FINDSTRINGEXACT per cycle, which Wine carries between
//     processes and the list box answers by itself);
//   - latency: the screen under the status view's time text, polled as fast as Wine hands
//     pixels over, and each new time matched with the stamp of the RMC that carried it.
// The script measures CPU time and memory from /proc; the two sides meet through marker files
// in a run folder. CPU is read over a quiet pass in which this side only sleeps; counting and
// polling follow in a watched pass of the same length.
//
//   program-bench-<variant>.exe program <program.exe> <COMn> <rate> <seconds> <run folder> <stamps|->
//     (- for a silent line: the quiet pass only)
//   program-bench-<variant>.exe bare <COMn> <rate> <seconds> <run folder>
//   program-bench-<variant>.exe floor <COMn> <rate> <seconds> <run folder>
//
// Markers written here: started (the frame is up, or the bare loop's port is open), cpu-begin
// and cpu-end (around the quiet pass; the bare loop's mark its reading phase, which the script
// runs side by side with a program's quiet pass), result (key=value lines), closed;
// missing-<cycle> with the RMC of each of the first few cycles that neither the log nor the
// view showed. Awaited
// from the script: go (open the port), exit (end the program, or the bare loop, once the script
// has read its last figures).
//
// Its parts: run_folder (the clock and the markers), stamps (the simulator's), program_windows
// (the program driven from outside), time_text (the view's time as pixels), program_pass (the
// program's passes), port_reading and bare_loop (the yardstick), floor.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/programs/passes.h"
#include "bench/programs/run_folder.h"

using namespace programbench;

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "program" && argc == 8) {
        runFolder = argv[6];
        return runProgram(argv[2], argv[3], argv[4], std::atof(argv[5]), argv[7]);
    }
    if ((mode == "bare" || mode == "floor") && argc == 6) {
        runFolder = argv[5];
        return (mode == "bare" ? runBareLoop : runFloor)(argv[2], std::atol(argv[3]), std::atof(argv[4]));
    }
    std::fprintf(stderr,
                 "usage: program-bench program <program.exe> <COMn> <rate> <seconds> <run folder> <stamp file>\n"
                 "       program-bench bare|floor <COMn> <rate> <seconds> <run folder>\n");
    return 2;
}
