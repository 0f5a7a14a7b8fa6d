#!/usr/bin/env bash
# Runs the fuzz targets, each for both variants and a bounded time, seeded from our own
# fixtures and the real receiver captures: the decoder on its own, and the whole road of a line
# (line cutting, decoder, announcement, grid position, report and track log, status layout).
# Fails on any crash or sanitizer report.
#   tools/run-fuzz.sh [seconds-per-target-and-variant]     (default 30)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=$here/build/fuzz

cmake --preset fuzz -S "$here" >/dev/null
targets="decoder-fuzz line-path-fuzz"
cmake --build "$build" -j"$(nproc)" --target decoder-fuzz-desktop decoder-fuzz-pocket \
  line-path-fuzz-desktop line-path-fuzz-pocket >/dev/null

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

for target in $targets; do
  for variant in desktop pocket; do
    name=$target-$variant
    corpus=$build/corpus-$name
    mkdir -p "$corpus"
    echo "run-fuzz: $name for ${seconds}s"
    status=0
    (cd "$build" && "$build/tests/fuzz/$name" -max_total_time="$seconds" -max_len=4096 \
        -print_final_stats=1 "$corpus" "$seeds") >"$build/fuzz-$name.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      tail -n 40 "$build/fuzz-$name.log"
      echo "run-fuzz: $name failed ($status); the input is in $build"
      exit 1
    fi
    tail -n 6 "$build/fuzz-$name.log"
  done
done
echo "run-fuzz: clean"
