#!/usr/bin/env bash
# The demo's replay of a user's own capture: tools/demo.sh desktop --replay <a shared capture>
# runs without a display as a user would run it (it presses "Open GPS" itself), on a bed of its
# own, and demo_replay_check.exe, in the same Wine prefix, sees the program's log fill with
# the capture's sentences and ends the program, which ends the demo.
#   demo_replay_test.sh <source-dir> <build-dir> <orbisk-desktop.exe> <orbisk-gpssim> <check.exe>
set -euo pipefail
source=$1 build=$2 program=$3 simulator=$4 check=$5
capture=$source/../shared/data/bu353s4.log
if [ ! -f "$capture" ]; then
    echo "skipped: no real captures ($capture is absent)"
    exit 77
fi
work=$build/demo-check
mkdir -p "$work"
log=$work/demo.log
export ORBISK_GPSSIM=$simulator
ORBISK_DEMO_BUILD=$work ORBISK_DEMO_PROGRAM=$program DISPLAY= \
    "$source/tools/demo.sh" desktop --replay "$capture" --rate 4 >"$log" 2>&1 </dev/null &
demo=$!
for ((i = 0; i < 1200; i++)); do
    grep -q "pressed \"Open GPS\"" "$log" && break
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "pressed \"Open GPS\"" "$log"; then
    echo "the demo did not get as far as pressing \"Open GPS\":" >&2
    cat "$log" >&2
    kill "$demo" 2>/dev/null || true
    exit 1
fi
exports=$("$source/tools/testbed.sh" env "$work")
eval "$exports"
status=0
ORBISK_CAPTURE_FILE="Z:${capture//\//\\}" wine "$check" 2>>"$work/wine.log" </dev/null || status=$?
demo_status=0
wait "$demo" || demo_status=$?
echo "--- the demo said:"
cat "$log"
[ $status -eq 0 ] || exit $status
[ $demo_status -eq 0 ] || { echo "the demo ended with $demo_status" >&2; exit 1; }
