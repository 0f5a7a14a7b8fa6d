#!/usr/bin/env bash
# Orbisk's demo: builds a Windows program and runs it under Wine, with the receiver simulator's
# own drive through Taipei on COM1, a recorded log of yours, or the receiver on your desk.
#
#   tools/demo.sh [desktop]      the desktop program (the default)
#   tools/demo.sh pocket         the Pocket PC program, on the top-left 240 x 320 pixels of the
#                                screen; its "GPS Status" tab shows the status view
# and after either, to replay a recorded NMEA log of your own instead of the drive:
#   --replay FILE                one sentence a line; lines starting with "#" are skipped; sent
#                                at the recorded pace (from the RMC times), looping at the end
#   --rate N                     N cycles a second instead of the recorded pace (above 0, up to 100)
#   --baud N                     the receiver's bit rate (default 4800, the program's own start),
#                                one of the program's nine
# or, for a real receiver instead of the simulator:
#   --device PATH                the serial device (/dev/ttyUSB0, /dev/ttyACM0, ...) as COM1; given
#                                again, the next as COM2, and so on up to COM10
#
# Every option, the display and the devices are checked before anything is installed, built or
# started. On a fresh Debian (bookworm) machine it then installs what is missing
# (tools/install-deps.sh). With a display (DISPLAY set) the program opens on it: press
# "Open GPS" and watch. Without one it runs on a virtual display, presses "Open GPS" itself
# and writes a screenshot every few seconds, saying where. Stop it with Ctrl-C (or close the
# program's window); whatever it started is stopped with it, at any moment.
#   ORBISK_DEMO_BUILD=DIR        build tree to use (default build/demo, the "demo" preset's)
#   ORBISK_DEMO_SHOT_SECONDS=N   seconds between screenshots without a display (default 3)
#   ORBISK_DEMO_PROGRAM=EXE      a program built already: nothing is installed or built (the
#                                simulator then comes from ORBISK_GPSSIM or the build tree)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

say() { printf 'demo: %s\n' "$*"; }
refuse() { printf 'demo: %s\n' "$@" >&2; exit 2; }
usage() {
    echo "usage: tools/demo.sh [desktop|pocket] [--replay FILE [--rate N]] [--baud N]" >&2
    echo "       tools/demo.sh [desktop|pocket] --device PATH [--device PATH]..." >&2
    exit 2
}

program=desktop
case ${1:-} in desktop | pocket) program=$1; shift ;; esac
replay= rate= baud= devices=()
while [ $# -gt 0 ]; do
    case $1 in
        --replay) [ $# -ge 2 ] || usage; replay=$2; shift 2 ;;
        --rate) [ $# -ge 2 ] || usage; rate=$2; shift 2 ;;
        --baud) [ $# -ge 2 ] || usage; baud=$2; shift 2 ;;
        --device) [ $# -ge 2 ] || usage; devices+=("$2"); shift 2 ;;
        *) usage ;;
    esac
done

# ---- the options ----

# The program's own bit rates (its "Baudrate" list).
bit_rates=(1200 2400 4800 9600 14400 19200 38400 57600 115200)
if [ -n "$baud" ]; then
    [[ " ${bit_rates[*]} " == *" $baud "* ]] ||
        refuse "--baud $baud: the program offers ${bit_rates[*]} bit/s; the receiver must talk at one of them"
fi
if [ -n "$rate" ]; then
    [ -n "$replay" ] || refuse "--rate goes with --replay"
    # The simulator sends above 0 and up to 100 cycles a second.
    [[ $rate =~ ^([0-9]+([.][0-9]*)?|[.][0-9]+)$ ]] && awk -v r="$rate" 'BEGIN { exit !(r > 0 && r <= 100) }' ||
        refuse "--rate $rate: cycles a second, above 0 and up to 100 (fractions allowed, such as 0.5)"
fi
if [ ${#devices[@]} -gt 0 ]; then
    [ -z "$replay" ] && [ -z "$baud" ] ||
        refuse "--replay, --rate and --baud are the simulator's; with --device the receiver talks at its own rate: choose it in the program"
    [ ${#devices[@]} -le 10 ] || refuse "at most 10 devices: the program's ports are COM1 to COM10"
fi
baud=${baud:-4800}

# ---- a recorded log ----

# The program decodes sentences of talker GP only, and shows a fix from each RMC.
if [ -n "$replay" ]; then
    [ -f "$replay" ] && [ -r "$replay" ] || refuse "cannot read $replay"
    replay=$(cd "$(dirname "$replay")" && pwd)/$(basename "$replay")
    # The simulator reads the words of its command apart at blanks.
    [[ $replay != *[[:space:]]* ]] || refuse "the log's path may not hold blanks: $replay"
    gp_sentences='^\$GP(RMC|GGA|GSA|GSV),'
    if ! LC_ALL=C grep -aqE '^\$GPRMC,' "$replay"; then
        if LC_ALL=C grep -aqE "$gp_sentences" "$replay"; then
            refuse "$replay holds no \$GPRMC sentence: Orbisk shows a fix from each RMC (and the replay's cycles end at them)"
        fi
        why=("$replay holds no GP sentences Orbisk decodes (\$GPRMC, \$GPGGA, \$GPGSA, \$GPGSV, one a line)")
        if LC_ALL=C grep -aqE '^\$G[NLAB](RMC|GGA|GSA|GSV),' "$replay"; then
            why+=("it holds GN, GL, GA or GB ones, from a receiver of more than one satellite system: Orbisk"
                  "decodes talker GP only; such receivers can usually be set to GP output (\"GPS only\" or"
                  "\"NMEA 2.x\"; on u-blox receivers the NMEA main talker ID)")
        fi
        refuse "${why[@]}"
    fi
fi

# ---- the devices ----

# The processes this user can see with `device` open: "name (pid N)" a line.
holders_of() {
    local real fd pid
    real=$(readlink -f "$1")
    { find /proc/[0-9]*/fd -lname "$real" 2>/dev/null || true; } | while read -r fd; do
        pid=${fd#/proc/}
        pid=${pid%%/*}
        [ "$pid" = $$ ] || echo "$(cat "/proc/$pid/comm" 2>/dev/null || echo '?') (pid $pid)"
    done | sort -u
}
# A terminal device: what the kernel files under its tty class, or a pseudo-terminal (majors
# 136 to 143, which have no entry there).
is_serial_device() {
    [ -c "$1" ] || return 1
    local major minor
    major=$((16#$(stat -L -c %t "$1"))) minor=$((16#$(stat -L -c %T "$1")))
    [ "$(readlink -f "/sys/dev/char/$major:$minor/subsystem" 2>/dev/null)" = /sys/class/tty ] ||
        { [ "$major" -ge 136 ] && [ "$major" -le 143 ]; }
}
check_device() {
    local device=$1 group user holders candidates
    if [ ! -e "$device" ]; then
        candidates=$(ls /dev/ttyUSB* /dev/ttyACM* 2>/dev/null | tr '\n' ' ' || true)
        refuse "no device $device (is the receiver plugged in?)" \
            "${candidates:+serial devices here now: $candidates}${candidates:-no /dev/ttyUSB* or /dev/ttyACM* here now}"
    fi
    is_serial_device "$device" || refuse "$device is no serial device (such as /dev/ttyUSB0 or /dev/ttyACM0)"
    if [ ! -r "$device" ] || [ ! -w "$device" ]; then
        group=$(stat -c %G "$device") user=$(id -un)
        if id -Gn | tr ' ' '\n' | grep -qx "$group"; then
            refuse "you may not open $device (owner $(stat -c %U "$device"), group $group, mode $(stat -c %A "$device"))"
        elif getent group "$group" | cut -d: -f4 | tr ',' '\n' | grep -qx "$user"; then
            refuse "you may not open $device yet: it belongs to group $group, which $user joined after this" \
                "session began; log out and in again (or run: newgrp $group)"
        else
            refuse "you may not open $device: it belongs to group $group, which $user is not in;" \
                "add yourself with: sudo usermod -aG $group $user  (then log out and in again)"
        fi
    fi
    holders=$(holders_of "$device")
    if [ -n "$holders" ]; then
        local hint=
        case $holders in
            *ModemManager*) hint="ModemManager probes new serial devices for a while; stop it with: sudo systemctl stop ModemManager" ;;
            *gpsd*) hint="stop gpsd with: sudo systemctl stop gpsd.socket gpsd" ;;
        esac
        refuse "$device is held by another program: $(echo "$holders" | paste -sd, - | sed 's/,/, /g')" \
            "${hint:-close it first: a receiver talks to one program at a time}"
    fi
}
for device in "${devices[@]}"; do check_device "$device"; done

# ---- the display ----

user_display=${DISPLAY:-}
if [ -n "$user_display" ] && ! xdpyinfo -display "$user_display" >/dev/null 2>&1; then
    refuse "no X server answers on DISPLAY=$user_display: start one there, or leave DISPLAY unset" \
        "to run on a virtual display (with screenshots)"
fi

# Each program: its build target, its .exe in the build tree, its window's title, where (in
# pixels from the window's top-left corner) its "Open GPS" button is, for the run without a
# display, and the size of the screenshots taken from that corner (the Pocket PC frame with
# its menu bar below it).
case $program in
    desktop)
        target=orbisk-desktop exe=desktop/orbisk-desktop.exe title=Orbisk open_at="178 111"
        shot_size=500x360 status_at= ;;
    pocket)
        # Its "GPS Status" tab too (status_at), so that the screenshots show the status view.
        target=orbisk-pocket exe=pocketpc/orbisk-pocket.exe title=Orbisk open_at="175 70"
        shot_size=240x294 status_at="100 257" ;;
esac
if [ -n "${ORBISK_DEMO_PROGRAM:-}" ]; then
    [ -f "$ORBISK_DEMO_PROGRAM" ] || refuse "no program $ORBISK_DEMO_PROGRAM (ORBISK_DEMO_PROGRAM)"
fi

# ---- from here on, everything it starts is stopped when it ends ----

build=${ORBISK_DEMO_BUILD:-$here/build/demo}
shot_seconds=${ORBISK_DEMO_SHOT_SECONDS:-3}
# Armed before anything starts: Ctrl-C while the prefix, the X server and the simulator come
# up stops what has come up so far (the bed writes each pid as it starts it).
cleanup() {
    trap - EXIT INT TERM
    [ -n "${shooter:-}" ] && kill "$shooter" 2>/dev/null || true
    [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null || true
    tools/testbed.sh stop "$build" >/dev/null 2>&1 || true
}
interrupted() { cleanup; exit 130; }
trap cleanup EXIT
trap interrupted INT TERM

if [ -n "${ORBISK_DEMO_PROGRAM:-}" ]; then
    program_exe=$ORBISK_DEMO_PROGRAM
    mkdir -p "$build"
else
    bash tools/install-deps.sh
    say "building $target (and the receiver simulator) in $build"
    # The "demo" preset (CMakePresets.json): the Windows tree without its tests.
    cmake --preset demo -B "$build" >/dev/null
    cmake --build "$build" --target "$target" orbisk-gpssim-host
    program_exe=$build/$exe
fi

# The Wine prefix in the fonts of the program's device, a virtual display, and COM1.. on the
# simulator's ports or on your devices.
export ORBISK_BED_LOOK=$program
if [ ${#devices[@]} -gt 0 ]; then
    say "starting Wine with COM1.. on your devices (the first start of Wine takes a minute)"
    eval "$(tools/testbed.sh devices "$build" "${devices[@]}")"
else
    say "starting the receiver simulator and Wine (the first start of Wine takes a minute)"
    eval "$(tools/testbed.sh env "$build")"
fi
bed_display=$DISPLAY

if [ ${#devices[@]} -gt 0 ]; then
    for ((i = 0; i < ${#devices[@]}; i++)); do
        say "COM$((i + 1)) is your ${devices[i]}: no simulator runs"
    done
    say "choose the receiver's bit rate in the program (most talk at 4800) and press \"Open GPS\", or \"Scan...\""
else
    # One command to the bed's simulator (orbisk-gpssim ctl): its answer, and a status telling
    # whether it was "ok".
    simulator() { tools/testbed.sh ctl "$build" --timeout 10000 "$1"; }
    iso() { date -u -d "@$1" +%Y-%m-%dT%H:%M:%SZ; }
    now=$(date +%s)
    status=0
    if [ -n "$replay" ]; then
        answer=$(simulator "port COM1 replay:$replay rate=$baud pace=${rate:-rmc}") || status=$?
        what="replaying $replay at the recorded pace"
        [ -n "$rate" ] && what="replaying $replay at $rate cycles a second"
    else
        # The receiver has been on for a minute, so it has its fix; its clock is the wall clock.
        answer=$(simulator "port COM1 scenario rate=$baud start=$(iso $((now - 60))) clock=$(iso "$now")") || status=$?
        what="its own drive through Taipei"
    fi
    [ "$status" = 0 ] || { echo "demo: simulator: ${answer:-no answer}" >&2; exit 1; }
    say "receiver simulator on COM1 at $baud bit/s, $what"
    if [ "$baud" != 4800 ]; then
        say "the program starts at 4800 bit/s: choose $baud in it before \"Open GPS\""
    fi
fi

if [ -n "$user_display" ]; then
    export DISPLAY=$user_display
    # Your window manager decorates the window (an earlier run without a display may have
    # told Wine to do it itself).
    wine reg delete "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$exe")\\X11 Driver" \
         /v Managed /f >/dev/null 2>&1 || true
    say "running $exe on your display $DISPLAY: press \"Open GPS\""
    wine "$program_exe" &
    program_pid=$!
    wait "$program_pid" || true
    exit 0
fi

# No display: the virtual one. Wine then draws the window's caption itself, as no window
# manager runs there.
wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$exe")\\X11 Driver" \
     /v Managed /d N /f >/dev/null 2>&1
shots=$build/screens
mkdir -p "$shots"
wine "$program_exe" &
program_pid=$!
window=
for ((i = 0; i < 200; i++)); do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "demo: the program's window did not appear" >&2; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
x=$X y=$Y
read -r dx dy <<<"$open_at"
xdotool mousemove $((x + dx)) $((y + dy)) click 1
say "no display: running on the virtual display $bed_display and pressed \"Open GPS\""
if [ -n "$status_at" ]; then
    sleep 2
    read -r dx dy <<<"$status_at"
    xdotool mousemove $((x + dx)) $((y + dy)) click 1
    say "and tapped \"GPS Status\""
fi
say "a screenshot every $shot_seconds s: $shots/$program.png (Ctrl-C to stop)"
(
    while kill -0 "$program_pid" 2>/dev/null; do
        import -window root -crop "$shot_size"+"$x"+"$y" +repage "$shots/$program.png.tmp.png" 2>/dev/null &&
            mv "$shots/$program.png.tmp.png" "$shots/$program.png"
        sleep "$shot_seconds"
    done
) &
shooter=$!
wait "$program_pid" || true
