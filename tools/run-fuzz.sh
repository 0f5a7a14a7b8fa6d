#!/usr/bin/env bash
# Runs the decoder's fuzz targets (both variants) for a bounded time each, seeded from our own
# fixtures and the real receiver captures. Fails on any crash or sanitizer report.
#   tools/run-fuzz.sh [seconds-per-variant]     (default 30)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=$here/build/fuzz

cmake --preset fuzz -S "$here" >/dev/null
cmake --build "$build" -j"$(nproc)" --target decoder-fuzz-desktop decoder-fuzz-pocket >/dev/null

seeds=$build/seeds
rm -rf "$seeds" && mkdir -p "$seeds"
cp "$here"/tests/fuzz/seeds/* "$seeds"/
captures=$here/../shared/data
if [ -d "$captures" ]; then
  # Each capture becomes a few seed inputs of a few kilobytes (the fuzzer's length limit).
  for log in "$captures"/*.log; do
    split -b 2000 "$log" "$seeds/$(basename "$log")."
  done
else
  echo "run-fuzz: receiver captures not found ($captures); seeding from our fixtures only"
fi

for variant in desktop pocket; do
  corpus=$build/corpus-$variant
  mkdir -p "$corpus"
  echo "run-fuzz: decoder-fuzz-$variant for ${seconds}s"
  status=0
  (cd "$build" && "$build/tests/fuzz/decoder-fuzz-$variant" -max_total_time="$seconds" -max_len=4096 \
      -print_final_stats=1 "$corpus" "$seeds") >"$build/fuzz-$variant.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$build/fuzz-$variant.log"
    echo "run-fuzz: decoder-fuzz-$variant failed ($status); the input is in $build"
    exit 1
  fi
  tail -n 6 "$build/fuzz-$variant.log"
done
echo "run-fuzz: clean"
