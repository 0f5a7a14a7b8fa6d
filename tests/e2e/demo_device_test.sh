#!/usr/bin/env bash
# The demo with a receiver on the desk: a pseudo-terminal that a capture is fed into
# (pty_receiver.py) stands in for /dev/ttyUSB0, and tools/demo.sh desktop --device <its path>
# runs as a user would run it without a display, on a prefix of its own; demo_device_check.exe,
# in the same prefix, drives the program (open, scan, open again, exit). The demo must have
# said that COM1 is the device and that no simulator runs, and must start none.
#   demo_device_test.sh <source-dir> <build-dir> <orbisk-desktop.exe> <check.exe>
set -euo pipefail
source=$1 build=$2 program=$3 check=$4
capture=$source/../shared/data/bu353s4.log
if [ ! -f "$capture" ]; then
    echo "skipped: no real captures ($capture is absent)"
    exit 77
fi
work=$build/demo-device
mkdir -p "$work"
log=$work/demo.log
rm -f "$work/device"
/usr/bin/python3 "$source/tests/e2e/pty_receiver.py" "$capture" "$work/device" &
receiver=$!
demo=
finish() {
    kill "$receiver" 2>/dev/null || true
    [ -n "$demo" ] && kill "$demo" 2>/dev/null || true
}
trap finish EXIT
for ((i = 0; i < 100; i++)); do [ -f "$work/device" ] && break; sleep 0.05; done
device=$(cat "$work/device")
ORBISK_DEMO_BUILD=$work ORBISK_DEMO_PROGRAM=$program ORBISK_GPSSIM=/nonexistent DISPLAY= \
    "$source/tools/demo.sh" desktop --device "$device" >"$log" 2>&1 </dev/null &
demo=$!
for ((i = 0; i < 1200; i++)); do
    grep -q "pressed \"Open GPS\"" "$log" && break
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "pressed \"Open GPS\"" "$log"; then
    echo "the demo did not get as far as pressing \"Open GPS\":" >&2
    cat "$log" >&2
    exit 1
fi
status=0
WINEPREFIX=$work/wineprefix WINEDEBUG=-all DISPLAY=":$(cat "$work/bed/display")" \
    wine "$check" 2>>"$work/wine.log" </dev/null || status=$?
demo_status=0
wait "$demo" || demo_status=$?
demo=
echo "--- the demo said:"
cat "$log"
[ $status -eq 0 ] || exit $status
[ $demo_status -eq 0 ] || { echo "the demo ended with $demo_status" >&2; exit 1; }
grep -q "COM1 is your $device: no simulator runs" "$log" || { echo "the demo did not say COM1 is $device" >&2; exit 1; }
[ ! -e "$work/bed/gpssim.pid" ] || { echo "the demo started a simulator" >&2; exit 1; }
