#!/usr/bin/env bash
# What tools/demo.sh says when something is wrong, before it installs, builds or starts
# anything: each case its words, its exit status and an untouched build folder; the options
# it takes get as far as the program to run. Then Ctrl-C while the bed first comes up (the
# prefix made, the X server and the simulator starting): nothing it started stays running.
#   demo_errors_test.sh <source-dir> <build-dir> <orbisk-gpssim>
set -uo pipefail
source=$1 build=$2 simulator=$3
demo=$source/tools/demo.sh
work=$build/demo-errors
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# Fixtures: a log of binary bytes, one of a multi-constellation receiver, one without RMC.
head -c 4096 /dev/urandom >"$work/binary.log"
printf '%s\r\n' '$GNGGA,123519.00,2503.0000,N,12130.0000,E,1,08,0.9,45.0,M,16.0,M,,*4E' \
    '$GNRMC,123519.00,A,2503.0000,N,12130.0000,E,10.0,90.0,010127,,,A*6C' >"$work/gn.log"
printf '%s\r\n' '$GPGGA,123519.00,2503.0000,N,12130.0000,E,1,08,0.9,45.0,M,16.0,M,,*50' >"$work/no-rmc.log"
capture=$work/gp.log
printf '%s\r\n' '$GPRMC,123519.00,A,2503.0000,N,12130.0000,E,10.0,90.0,010127,,,A*72' >"$capture"

# A pseudo-terminal whose slave another program holds open, and one this user may not open.
/usr/bin/python3 -c '
import os, sys, time
m, s = os.openpty()
open(sys.argv[1], "w").write(os.ttyname(s))
time.sleep(120)' "$work/held" &
holder=$!
trap 'kill $holder 2>/dev/null' EXIT
for ((i = 0; i < 100; i++)); do [ -s "$work/held" ] && break; sleep 0.05; done
held=$(cat "$work/held")

free_display=
for ((n = 90; n < 200; n++)); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { free_display=:$n; break; }
done

# expect <status> <words> <display> <program> <args...>: the demo's standard error holds the
# words, it ends with that status, and nothing is made in its build folder.
expect() {
    local want_status=$1 words=$2 display=$3 program=$4
    shift 4
    local out status=0 tree=$work/tree
    out=$(cd "$work" && env DISPLAY="$display" ORBISK_DEMO_BUILD="$tree" ${program:+ORBISK_DEMO_PROGRAM="$program"} \
        timeout 20 "$demo" "$@" 2>&1 >/dev/null </dev/null) || status=$?
    [ "$status" = "$want_status" ] || fail "demo $* ended with $status, not $want_status: $out"
    [[ $out == *"$words"* ]] || fail "demo $* did not say \"$words\": $out"
    [ ! -e "$tree" ] || { fail "demo $* made $tree"; rm -rf "$tree"; }
}

rates="1200 2400 4800 9600 14400 19200 38400 57600 115200"
# status | words | DISPLAY | ORBISK_DEMO_PROGRAM | arguments
expect 2 "--rate 0: cycles a second, above 0 and up to 100" "" "" --replay "$capture" --rate 0
expect 2 "--rate 1000: cycles a second, above 0 and up to 100" "" "" --replay "$capture" --rate 1000
expect 2 "--rate x: cycles a second" "" "" --replay "$capture" --rate x
expect 2 "--baud 12345: the program offers $rates bit/s" "" "" --baud 12345
expect 2 "holds no GP sentences Orbisk decodes" "" "" --replay "$work/binary.log"
expect 2 "can usually be set to GP output" "" "" --replay "$work/gn.log"
expect 2 "holds no \$GPRMC sentence" "" "" --replay "$work/no-rmc.log"
expect 2 "no device /nonexistent/ttyUSB9" "" "" --device /nonexistent/ttyUSB9
expect 2 "/dev/null is no serial device" "" "" --device /dev/null
expect 2 "$held is held by another program: python3 (pid $holder)" "" "" --device "$held"
expect 2 "--replay, --rate and --baud are the simulator's" "" "" --device "$held" --baud 9600
[ -n "$free_display" ] &&
    expect 2 "no X server answers on DISPLAY=$free_display" "$free_display" ""
# Taken: they get as far as the program to run.
expect 2 "no program $work/none.exe" "" "$work/none.exe" --replay "$capture" --rate .5
expect 2 "no program $work/none.exe" "" "$work/none.exe" --replay "$capture" --rate 100
expect 2 "no program $work/none.exe" "" "$work/none.exe" --baud 115200

# A device of group dialout, mode 660, for a user outside the group (as root only: it takes
# a change of owner and of user).
if [ "$(id -u)" = 0 ] && getent group dialout >/dev/null && command -v setpriv >/dev/null; then
    /usr/bin/python3 -c '
import os, sys, time
m, s = os.openpty()
path = os.ttyname(s)
os.close(s)
os.chown(path, 0, int(sys.argv[2])); os.chmod(path, 0o660)
open(sys.argv[1], "w").write(path)
time.sleep(120)' "$work/locked" "$(getent group dialout | cut -d: -f3)" &
    locker=$!
    trap 'kill $holder $locker 2>/dev/null' EXIT
    for ((i = 0; i < 100; i++)); do [ -s "$work/locked" ] && break; sleep 0.05; done
    locked=$(cat "$work/locked")
    out=$(cd /tmp && setpriv --reuid=nobody --regid=nogroup --clear-groups env DISPLAY= ORBISK_DEMO_BUILD=/tmp/orbisk-demo-nobody \
        "$demo" --device "$locked" 2>&1 >/dev/null </dev/null)
    status=$?
    [ $status = 2 ] || fail "the locked device ended with $status: $out"
    [[ $out == *"you may not open $locked: it belongs to group dialout, which nobody is not in"* ]] ||
        fail "the locked device: $out"
    [[ $out == *"sudo usermod -aG dialout nobody"* ]] || fail "the locked device, no command: $out"
else
    echo "(the locked device is checked only as root)"
fi

# Ctrl-C during the first start. The demo runs in a session of its own with SIGINT at its
# default (a background job of a script would ignore it), like a terminal's foreground job.
tree=$work/first-start
ORBISK_DEMO_BUILD=$tree ORBISK_DEMO_PROGRAM=$source/README.md ORBISK_GPSSIM=$simulator DISPLAY= \
    /usr/bin/python3 -c '
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
os.execv(sys.argv[1], sys.argv[1:])' "$demo" desktop >"$work/first-start.log" 2>&1 </dev/null &
first=$!
# Up to three minutes: making a Wine prefix on a loaded two-core machine can take more than one.
for ((i = 0; i < 3600; i++)); do
    [ -f "$tree/bed/gpssim.pid" ] && [ -f "$tree/bed/xvfb.pid" ] && break
    kill -0 "$first" 2>/dev/null || break
    sleep 0.05
done
if [ -f "$tree/bed/gpssim.pid" ] && [ -f "$tree/bed/xvfb.pid" ]; then
    started="$(cat "$tree/bed/gpssim.pid") $(cat "$tree/bed/xvfb.pid")"
    kill -INT -- "-$first"
    status=0
    wait "$first" || status=$?
    [ $status = 130 ] || fail "the interrupted demo ended with $status"
    for ((i = 0; i < 100; i++)); do
        left=$(for pid in $started; do kill -0 "$pid" 2>/dev/null && echo "$pid"; done)
        [ -z "$left" ] && break
        sleep 0.05
    done
    [ -z "$left" ] || { fail "after Ctrl-C still running: $(ps -o pid=,args= -p "${left//$'\n'/,}")"; kill $left; }
    WINEPREFIX=$tree/wineprefix wineserver -k 2>/dev/null
else
    kill "$first" 2>/dev/null
    fail "the demo did not get as far as starting the bed: $(cat "$work/first-start.log")"
fi

[ $failures = 0 ] || exit 1
echo "the demo refused what it must and stopped what it started"
