#!/usr/bin/env bash
# Builds the sentence log's apply benchmark for both programs and runs each under Wine on the
# test bed of the Windows build tree.
#   bench/log/run-log-apply-bench.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build/windows
(cd "$here" && cmake --preset windows >/dev/null)
cmake --build "$build" -j"$(nproc)" --target log-apply-bench-desktop log-apply-bench-pocket >/dev/null
for variant in desktop pocket; do
  "$here/tools/testbed.sh" run "$build/wineprefix" "$build/bench/log/log-apply-bench-$variant.exe"
done
