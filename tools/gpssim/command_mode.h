// orbisk-gpssim ctl: one command to a running simulator, for scripts and native tests.
#pragma once

namespace gpssim {

// `ctl DIR [--timeout MS] COMMAND [WORDS...]`, the arguments after "ctl". Prints the answer on
// stdout; returns the program's exit status (see kCtl* below).
int runCommandMode(int argc, char** argv);

inline constexpr int kCtlOk = 0;        // answered "ok ..."
inline constexpr int kCtlRefused = 1;   // answered "error ..."
inline constexpr int kCtlUsage = 2;     // bad arguments
inline constexpr int kCtlNoAnswer = 3;  // no simulator answered (said on stderr)

}  // namespace gpssim
