#!/usr/bin/env bash
# Runs the fuzz targets, each for both variants and a bounded time, seeded from our own
# fixtures and the real receiver captures: the decoder on its own, and the whole road of a line
# (line cutting, decoder, announcement, grid position, report and track log, status layout).
# The decoder built with the block splitter's plain classifier (the one a processor without SSE2
# gets) runs as well, for a third of the time: the classifier is small, and its fuzzing is to
# find what the native tests of that build miss, not to explore the decoder a second time.
# Fails on any crash or sanitizer report.
#   tools/run-fuzz.sh [seconds-per-target-and-variant]     (default 30)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=$here/build/fuzz

cmake --preset fuzz -S "$here" >/dev/null
targets="decoder-fuzz line-path-fuzz decoder-plain-fuzz"
cmake --build "$build" -j"$(nproc)" --target decoder-fuzz-desktop decoder-fuzz-pocket \
  line-path-fuzz-desktop line-path-fuzz-pocket decoder-plain-fuzz-desktop \
  decoder-plain-fuzz-pocket >/dev/null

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

# One libFuzzer run is one process on one core: run as many side by side as there are cores.
slots=$(nproc)
names=()
for target in $targets; do
  for variant in desktop pocket; do names+=("$target-$variant"); done
done

fuzz_seconds() {
  case "$1" in decoder-plain-fuzz-*) echo $(((seconds + 2) / 3)) ;; *) echo "$seconds" ;; esac
}

# The plain classifier's decoder also reads what fuzzing the other decoder has kept.
inputs_of() {
  case "$1" in decoder-plain-fuzz-*) echo "$build/corpus-decoder-fuzz-${1##*-}" ;; esac
}

run_one() {
  local name=$1 corpus=$build/corpus-$1 more
  more=$(inputs_of "$name")
  mkdir -p "$corpus" ${more:+"$more"}
  (cd "$build" && "$build/tests/fuzz/$name" -max_total_time="$(fuzz_seconds "$name")" \
      -max_len=4096 -print_final_stats=1 "$corpus" "$seeds" ${more:+"$more"}) \
      >"$build/fuzz-$name.log" 2>&1
}

failed=()
pending=("${names[@]}")
while [ ${#pending[@]} -gt 0 ]; do
  batch=("${pending[@]:0:slots}")
  pending=("${pending[@]:slots}")
  pids=()
  for name in "${batch[@]}"; do
    echo "run-fuzz: $name for $(fuzz_seconds "$name")s"
    run_one "$name" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    if wait "${pids[$i]}"; then
      tail -n 6 "$build/fuzz-${batch[$i]}.log"
    else
      failed+=("${batch[$i]}")
    fi
  done
done

for name in "${failed[@]}"; do
  tail -n 40 "$build/fuzz-$name.log"
  echo "run-fuzz: $name failed; the input is in $build"
done
[ ${#failed[@]} -eq 0 ] || exit 1
echo "run-fuzz: clean"
