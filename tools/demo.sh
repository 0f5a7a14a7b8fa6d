#!/usr/bin/env bash
# Orbisk's demo: builds a Windows program, starts the receiver simulator with its own drive
# through Taipei on COM1, and runs the program under Wine.
#
#   tools/demo.sh [desktop]      the desktop program (the default)
#   tools/demo.sh pocket         the Pocket PC program, on the top-left 240 x 320 pixels of the
#                                screen; its "GPS Status" tab shows the status view
# and after either, to replay a recorded NMEA log of your own instead of the drive:
#   --replay FILE                one sentence a line; lines starting with "#" are skipped; sent
#                                at the recorded pace (from the RMC times), looping at the end
#   --rate N                     N cycles a second instead of the recorded pace
#   --baud N                     the receiver's bit rate (default 4800, the program's own start)
#
# On a fresh Debian (bookworm) machine it first installs what is missing (tools/install-deps.sh).
# With a display (DISPLAY set) the program opens on it: press "Open GPS" and watch. Without one
# it runs on a virtual display, presses "Open GPS" itself and writes a screenshot every few
# seconds, saying where. Stop it with Ctrl-C (or close the program's window).
#   ORBISK_DEMO_BUILD=DIR        build tree to use (default build/demo, the "demo" preset's)
#   ORBISK_DEMO_SHOT_SECONDS=N   seconds between screenshots without a display (default 3)
#   ORBISK_DEMO_PROGRAM=EXE      a program built already: nothing is installed or built (the
#                                simulator then comes from ORBISK_GPSSIM or the build tree)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

usage() {
    echo "usage: tools/demo.sh [desktop|pocket] [--replay FILE [--rate N]] [--baud N]" >&2
    exit 2
}
program=desktop
case ${1:-} in desktop | pocket) program=$1; shift ;; esac
replay= rate= baud=4800
while [ $# -gt 0 ]; do
    case $1 in
        --replay) [ $# -ge 2 ] || usage; replay=$2; shift 2 ;;
        --rate) [ $# -ge 2 ] || usage; rate=$2; shift 2 ;;
        --baud) [ $# -ge 2 ] || usage; baud=$2; shift 2 ;;
        *) usage ;;
    esac
done
[[ $baud =~ ^[1-9][0-9]*$ ]] || { echo "demo: --baud wants a bit rate, such as 4800" >&2; exit 2; }
if [ -n "$rate" ]; then
    [ -n "$replay" ] || { echo "demo: --rate goes with --replay" >&2; exit 2; }
    [[ $rate =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "demo: --rate wants cycles a second, such as 1 or 0.5" >&2; exit 2; }
fi
if [ -n "$replay" ]; then
    [ -f "$replay" ] && [ -r "$replay" ] || { echo "demo: cannot read $replay" >&2; exit 2; }
    replay=$(cd "$(dirname "$replay")" && pwd)/$(basename "$replay")
    # The simulator reads the words of its command apart at blanks.
    [[ $replay != *[[:space:]]* ]] || { echo "demo: the log's path may not hold blanks: $replay" >&2; exit 2; }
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
    *)
        usage ;;
esac

build=${ORBISK_DEMO_BUILD:-$here/build/demo}
user_display=${DISPLAY:-}
shot_seconds=${ORBISK_DEMO_SHOT_SECONDS:-3}
say() { printf 'demo: %s\n' "$*"; }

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

# The Wine prefix with COM1..COM11 on the simulator's ports, a virtual display, the simulator.
say "starting the receiver simulator and Wine (the first start of Wine takes a minute)"
eval "$(tools/testbed.sh env "$build")"
bed_display=$DISPLAY
cleanup() {
    trap - EXIT INT TERM
    [ -n "${shooter:-}" ] && kill "$shooter" 2>/dev/null || true
    tools/testbed.sh stop "$build" >/dev/null 2>&1 || true
}
trap cleanup EXIT INT TERM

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

if [ -n "$user_display" ]; then
    export DISPLAY=$user_display
    # Your window manager decorates the window (an earlier run without a display may have
    # told Wine to do it itself).
    wine reg delete "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$exe")\\X11 Driver" \
         /v Managed /f >/dev/null 2>&1 || true
    say "running $exe on your display $DISPLAY: press \"Open GPS\""
    wine "$program_exe"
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
