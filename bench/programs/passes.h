// The three cases the script runs, each in a process of its own: a real program watched from
// outside, the bare loop beside it (the yardstick), and the floor. Each writes its markers and
// figures to the run folder and gives the process's exit code.
#pragma once

#include <string>

namespace programbench {

// A silent line when `stampPath` is "-".
int runProgram(const std::string& exe, const std::string& port, const std::string& rate, double seconds,
               const std::string& stampPath);
int runBareLoop(const std::string& port, long rate, double seconds);
int runFloor(const std::string& port, long rate, double seconds);

}  // namespace programbench
