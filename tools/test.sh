#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the native, sanitizer, fuzz and Windows
# trees, runs the native suite plainly and under AddressSanitizer/UndefinedBehaviorSanitizer,
# fuzzes the decoder and the whole road of a line for a bounded time, and runs the Windows
# suite under Wine.
#   tools/test.sh            everything
#   ORBISK_FUZZ_SECONDS=N    fuzz time per target and variant (default 30)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

bash tools/install-deps.sh

step() { printf '\n=== %s\n' "$*"; }

step "native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"

step "native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs"

step "fuzzing: the decoder and the whole road of a line"
bash tools/run-fuzz.sh "${ORBISK_FUZZ_SECONDS:-30}"

step "Windows build and tests under Wine"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"
status=0
# The Windows tests mostly wait (for Wine, for the simulator's seconds, for the scan's
# time-outs), so a small machine runs more of them at once than it has cores: at least one
# for each of the three test beds and two besides.
windows_jobs=$((jobs > 5 ? jobs : 5))
ctest --preset windows -j"$windows_jobs" || status=$?
[ -x tools/testbed.sh ] && tools/testbed.sh stop "$here/build/windows" || true
exit $status
