#!/usr/bin/env bash
# Builds the status view's repaint benchmark for both programs and runs each under Wine on the
# test bed of the Windows build tree.
#   bench/repaint/run-repaint-bench.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build/windows
(cd "$here" && cmake --preset windows >/dev/null)
cmake --build "$build" -j"$(nproc)" --target repaint-bench-desktop repaint-bench-pocket >/dev/null
for variant in desktop pocket; do
  "$here/tools/testbed.sh" run "$build/wineprefix" "$build/bench/repaint/repaint-bench-$variant.exe"
done
