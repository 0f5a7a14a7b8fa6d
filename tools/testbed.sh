#!/usr/bin/env bash
# The Windows test beds of one build tree. A bed is an X display and the receiver simulator,
# with a Wine prefix for each program's device ("look") whose COM1..COM11 are the simulator's
# ports.
#
#   testbed.sh run <prefix-dir> <program.exe> [args...]   bring the bed up, run the program under
#                                                         Wine, return its exit code (its stderr
#                                                         follows once it has ended)
#   testbed.sh up <build-dir> [beds]                      bring bed 0 (and beds 1 to `beds`) up
#   testbed.sh env <build-dir> [bed]                      bring bed 0 (or that bed) up, print the
#                                                         exports for a shell (the prefix of the
#                                                         look ORBISK_BED_LOOK names, or desktop)
#   testbed.sh devices <build-dir> <device>...           bed 0's prefix (of the look ORBISK_BED_LOOK
#                                                         names) with COM1.. on these serial devices
#                                                         and the rest failing to open, and its
#                                                         display, no simulator; prints the exports
#   testbed.sh stop <build-dir>                           stop every bed's simulator, X server and
#                                                         wineserver
#   testbed.sh ctl <build-dir> [--bed N] [--timeout MS] COMMAND...
#                                                         one command to bed 0's (or bed N's)
#                                                         running simulator (orbisk-gpssim ctl): its
#                                                         answer on stdout, status 0 ok, 1 refused,
#                                                         3 no answer
#
# Bed 0 serves every program that asks for no bed in particular. CTest gives a test that needs
# a bed of its own one of beds 1..N (resource "beds", CTEST_RESOURCE_GROUP_0_BEDS=id:N); such a
# test (ORBISK_BED_TEST=1) also holds its bed's lock while it runs, so two never share a bed
# even when ctest runs without the resource file.
#
# Looks: the fonts of each program's device (tools/wine-fonts.py), which Wine can only be given
# per prefix. A program runs in the desktop look unless ORBISK_BED_LOOK says "pocket" or, for
# `run`, the last of "desktop" and "pocket" in its file name is "pocket" (orbisk-pocket.exe,
# status-renderer-tests-pocket.exe, pocket-frame-tests.exe; not pocket-rules-tests-desktop.exe).
#
# Layout (tools/gpssim/README.md has the details): bed 0 is <build>/wineprefix (the desktop
# look), <build>/wineprefix-pocket and <build>/bed/, bed N <build>/wineprefix-N,
# <build>/wineprefix-N-pocket and <build>/bed-N/; a bed folder has ports/, rx/, control/, and
# the pid files gpssim.pid and xvfb.pid, the display number in display.
# ORBISK_DISPLAYS="first-last" chooses the range searched for a free X display (default 20-99).
# ORBISK_GPSSIM names the simulator program when it is not in the build tree.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ports=11

die() { echo "testbed: $*" >&2; exit 1; }

alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }
pid_of() { [ -f "$1" ] && cat "$1" 2>/dev/null || true; }

# setup_paths <build-dir> [bed number] [look]
setup_paths() {
    build=$(cd "$1" && pwd)
    bed_number=${2:-0}
    look=${3:-desktop}
    case $look in desktop | pocket) ;; *) die "no look \"$look\" (desktop or pocket)" ;; esac
    if [ "$bed_number" = 0 ]; then
        prefix=$build/wineprefix bed=$build/bed
    else
        prefix=$build/wineprefix-$bed_number bed=$build/bed-$bed_number
    fi
    [ "$look" = desktop ] || prefix=$prefix-$look
    mkdir -p "$bed"
    export WINEPREFIX=$prefix
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
}

find_simulator() {
    local c
    for c in "${ORBISK_GPSSIM:-}" "$build/bed-tools/orbisk-gpssim" "$build/tools/orbisk-gpssim"; do
        [ -n "$c" ] && [ -x "$c" ] && { echo "$c"; return 0; }
    done
    return 1
}

# Wine's own fonts (package fonts-wine: Tahoma for dialogs, Marlett for the caption buttons,
# the System and MS Sans Serif bitmap fonts). Debian's 32-bit Wine does not find them where
# the package puts them, so every prefix gets a copy in its own Fonts folder, where Wine looks
# at every start; without them it draws with whatever fontconfig offers (caption buttons read
# "0", "1", "r"). Then the faces of the look's device (tools/wine-fonts.py, made once per build
# tree): a narrow Big5 face for the desktop program's view; for the Pocket PC program Tahoma as
# the system font, without Wine's raster System face, which Wine would otherwise prefer for
# the stock font's 16-pixel bold request. A prefix whose fonts are older than their sources, or
# of the other look (a copy of bed 0's), gets them again at its next use.
wine_fonts=${ORBISK_WINE_FONTS:-/usr/share/wine/fonts}
font_maker=$here/wine-fonts.py
python_for_fonts() {
    local p
    for p in /usr/bin/python3 python3; do
        command -v "$p" >/dev/null 2>&1 && "$p" -c 'import fontTools' 2>/dev/null && { echo "$p"; return 0; }
    done
    return 1
}
look_faces() {  # the look's own faces, made once per build tree; prints their folder
    local faces=$build/bed-fonts/$look python
    if [ ! -f "$faces/.made" ] || [ "$font_maker" -nt "$faces/.made" ]; then
        python=$(python_for_fonts) ||
            die "making the $look look's fonts needs Python's fontTools (python3-fonttools; tools/install-deps.sh)"
        rm -rf "$faces"
        "$python" "$font_maker" --tahoma "$wine_fonts/tahoma.ttf" "$look" "$faces" >&2 ||
            die "tools/wine-fonts.py could not make the $look look's fonts"
        touch "$faces/.made"
    fi
    echo "$faces"
}
ensure_fonts() {
    local fonts=$prefix/drive_c/windows/Fonts faces
    [ -f "$wine_fonts/tahoma.ttf" ] || return 0
    faces=$(look_faces)
    if [ -f "$fonts/.orbisk-fonts" ] && [ "$(cat "$fonts/.orbisk-fonts")" = "$look" ] &&
        [ ! "$wine_fonts" -nt "$fonts/.orbisk-fonts" ] && [ ! "$faces/.made" -nt "$fonts/.orbisk-fonts" ]; then
        return 0
    fi
    mkdir -p "$fonts"
    rm -f "$fonts"/orbisk-*.ttf
    cp "$wine_fonts"/* "$faces"/*.ttf "$fonts"/
    [ "$look" = pocket ] && rm -f "$fonts/vgasys.fon"
    echo "$look" >"$fonts/.orbisk-fonts"
}

# Every other prefix is a copy of bed 0's desktop one (made first if need be): its programs and DLLs,
# most of its 1.3 GB, as hard links, since Wine only reads them; everything else (registry,
# settings, fonts, the users' folders) as files of its own.
copy_first_prefix() {
    local first=$build/wineprefix copy=$prefix.tmp
    prefix_made "$first" || (setup_paths "$build" 0 desktop && ensure_prefix && ensure_bed_ports)
    rm -rf "$copy"
    cp -al "$first" "$copy"
    find "$copy" -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.sys' -o -iname '*.drv' \
        -o -iname '*.nls' -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.tlb' \
        -o -iname '*.ax' -o -iname '*.ds' -o -iname '*16' \) -print0 |
        while IFS= read -r -d '' f; do cp -p "$f" "$f.own" && mv -f "$f.own" "$f"; done
    rm -f "$copy/.orbisk-ports"
    rm -rf "$prefix"
    mv "$copy" "$prefix"
}

# A prefix is whole once wineboot has written its registry and installed its DLLs. A wineboot
# that fails half-way can leave the registry without the DLLs, a prefix in which no program
# starts ("could not load kernel32.dll"); it must not pass for made.
prefix_made() {  # prefix
    [ -f "$1/system.reg" ] && [ -f "$1/drive_c/windows/system32/kernel32.dll" ]
}

# Bed 0's prefix, from scratch; a half-made one is made again, once.
make_first_prefix() {
    local attempt
    for attempt in 1 2; do
        rm -rf "$prefix"
        mkdir -p "$prefix"
        DISPLAY= wineboot -i >/dev/null 2>&1 </dev/null
        wineserver -w
        prefix_made "$prefix" && return 0
    done
    die "wineboot did not make a whole prefix in $prefix"
}

# The prefix, made once, with the fonts of its look.
ensure_prefix() {
    if ! prefix_made "$prefix"; then
        if [ "$bed_number" = 0 ] && [ "$look" = desktop ]; then
            make_first_prefix
        else
            copy_first_prefix
        fi
    fi
    ensure_fonts
}

# The bed's own map: COM1..COM11 on the simulator's ports.
ensure_bed_ports() {
    local stamp=$prefix/.orbisk-ports n targets=()
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$bed" ] && return 0
    for ((n = 1; n <= ports; n++)); do targets+=("$bed/ports/com$n"); done
    write_port_map "$bed" "${targets[@]}"
}

# COM1, COM2, ... to the paths given, in order; Wine reads the map when wineserver starts, so
# the server is restarted after writing it. `name` goes to the prefix's stamp: a map is
# written again only when another is asked for.
write_port_map() {  # name path...
    local name=$1 reg=$bed/ports.reg n=0 target
    shift
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
        for target in "$@"; do
            n=$((n + 1))
            printf '"COM%d"="%s"\r\n' "$n" "$target"
        done
    } >"$reg"
    DISPLAY= wine reg import "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1 </dev/null ||
        die "cannot import the port map into $prefix"
    wineserver -k || true
    wineserver -w
    echo "$name" >"$prefix/.orbisk-ports"
}

# Bed 0's prefix with COM1.. on the machine's own serial devices and the rest of COM1..COM11 on
# an empty folder (a port that fails to open), for a receiver on the user's desk: no simulator.
# Its stamp names the devices, so the bed's own map comes back at the next bring-up.
map_devices() {  # device...
    local targets=("$@") n none=$bed/no-receiver.d
    mkdir -p "$none"
    for ((n = $# + 1; n <= ports; n++)); do targets+=("$none"); done
    local name="devices: $*"
    [ -f "$prefix/.orbisk-ports" ] && [ "$(cat "$prefix/.orbisk-ports")" = "$name" ] && return 0
    write_port_map "$name" "${targets[@]}"
}

ensure_display() {
    local pid n first last range=${ORBISK_DISPLAYS:-20-99}
    pid=$(pid_of "$bed/xvfb.pid")
    n=$(cat "$bed/display" 2>/dev/null || true)
    if alive "$pid" && [ -n "$n" ] && [ -S "/tmp/.X11-unix/X$n" ]; then return 0; fi
    first=${range%-*}
    last=${range#*-}
    for ((n = first; n <= last; n++)); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$bed/xvfb.log" 2>&1 </dev/null 9>&- &
        pid=$!
        # Written at once: a bed stopped while its server starts (Ctrl-C in the demo) stops it.
        echo "$pid" >"$bed/xvfb.pid"
        local i
        for ((i = 0; i < 100; i++)); do
            [ -S "/tmp/.X11-unix/X$n" ] && break
            alive "$pid" || break
            sleep 0.05
        done
        if alive "$pid" && [ -S "/tmp/.X11-unix/X$n" ]; then
            echo "$n" >"$bed/display"
            return 0
        fi
        kill "$pid" 2>/dev/null || true  # someone else took this number meanwhile
        rm -f "$bed/xvfb.pid"
    done
    die "no free X display in $range"
}

# One simulator per bed, all ports silent when it starts; a rebuilt simulator replaces the old.
ensure_simulator() {
    local sim pid i
    sim=$(find_simulator) || die "no receiver simulator (build the tree, or set ORBISK_GPSSIM)"
    pid=$(pid_of "$bed/gpssim.pid")
    if alive "$pid" && [ -f "$bed/gpssim.ready" ] && [ ! "$sim" -nt "$bed/gpssim.pid" ]; then return 0; fi
    stop_simulator
    rm -f "$bed/gpssim.ready"
    setsid "$sim" --bed "$bed" >>"$bed/gpssim.log" 2>&1 </dev/null 9>&- &
    pid=$!
    echo "$pid" >"$bed/gpssim.pid"
    for ((i = 0; i < 200; i++)); do
        [ -f "$bed/gpssim.ready" ] && return 0
        alive "$pid" || break
        sleep 0.025
    done
    die "the simulator did not come up (see $bed/gpssim.log)"
}

stop_simulator() {
    local pid i
    pid=$(pid_of "$bed/gpssim.pid")
    if alive "$pid"; then
        kill "$pid" 2>/dev/null || true
        for ((i = 0; i < 100; i++)); do alive "$pid" || break; sleep 0.02; done
        alive "$pid" && kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$bed/gpssim.pid" "$bed/gpssim.ready"
}

# The bed's number that ctest gave this test, or 0.
assigned_bed() {
    local spec=${CTEST_RESOURCE_GROUP_0_BEDS:-}
    if [ "${CTEST_RESOURCE_GROUP_0:-}" = beds ] && [[ $spec =~ id:([0-9]+) ]]; then
        echo "${BASH_REMATCH[1]}"
    else
        echo 0
    fi
}

# The look a program runs in: ORBISK_BED_LOOK, or the last of "desktop" and "pocket" in its
# file name, or the desktop's.
program_look() {
    local name=${1##*[/\\]} rest
    [ -n "${ORBISK_BED_LOOK:-}" ] && { echo "$ORBISK_BED_LOOK"; return; }
    rest=${name##*pocket}
    [ "$rest" != "$name" ] && [[ $rest != *desktop* ]] && { echo pocket; return; }
    echo desktop
}

bring_up() {
    exec 9>"$build/bed.lock"
    flock 9
    ensure_prefix
    ensure_bed_ports
    ensure_display
    ensure_simulator
    flock -u 9
    exec 9>&-
    export DISPLAY=":$(cat "$bed/display")"
    export ORBISK_BED="Z:${bed//\//\\}"
}

command=${1:-}
shift || true
case $command in
    run)
        [ $# -ge 2 ] || die "usage: testbed.sh run <prefix-dir> <program.exe> [args...]"
        prefix_arg=$1
        shift
        mkdir -p "$prefix_arg"
        setup_paths "$(dirname "$prefix_arg")" "$(assigned_bed)" "$(program_look "$1")"
        bring_up
        if [ -n "${ORBISK_BED_TEST:-}" ]; then
            exec 8>"$bed.tests.lock"
            flock 8
        fi
        # The first program of a Wine session hands its stderr on to the session's wineserver
        # and to the programs that start with it (services.exe, winedevice.exe, plugplay.exe,
        # explorer.exe), which live as long as the server. CTest reads a test's output until
        # every writer has closed it, so the test that started a session would run on until
        # the last program of every other test had ended: minutes under ctest -j. So the
        # program writes its stderr to an unlinked file, copied to ours once it has ended.
        errors=$(mktemp "$bed/stderr.XXXXXX")
        exec 3>"$errors" 4<"$errors"
        rm -f "$errors"
        status=0
        wine "$@" 2>&3 3>&- 4<&- 8>&- || status=$?
        # A fault in the program itself ends it with a Windows status (Wine turns the signal
        # into an exception), never by a Unix signal. Wine 8 on a loaded machine now and then
        # dies of SIGSEGV on its own way out of a program that has finished (seen once in 30
        # runs of a test program with no window, thread or port, of this tree and of older
        # ones alike): that, and only that, is run once more, and said so.
        if [ $status = 139 ]; then
            echo "testbed: wine itself died of SIGSEGV running $1; running it once more" >&3
            status=0
            wine "$@" 2>&3 3>&- 4<&- 8>&- || status=$?
        fi
        exec 3>&-
        cat <&4 >&2
        exit $status
        ;;
    up)
        [ $# -ge 1 ] && [ $# -le 2 ] || die "usage: testbed.sh up <build-dir> [beds]"
        for ((n = 0; n <= ${2:-0}; n++)); do
            for look in desktop pocket; do (setup_paths "$1" "$n" "$look" && bring_up); done
        done
        ;;
    env)
        [ $# -ge 1 ] && [ $# -le 2 ] || die "usage: testbed.sh env <build-dir> [bed]"
        setup_paths "$1" "${2:-0}" "${ORBISK_BED_LOOK:-desktop}"
        bring_up
        printf 'export WINEPREFIX=%q WINEDEBUG=%q WINEDLLOVERRIDES=%q DISPLAY=%q ORBISK_BED=%q\n' \
            "$WINEPREFIX" "$WINEDEBUG" "$WINEDLLOVERRIDES" "$DISPLAY" "$ORBISK_BED"
        ;;
    devices)
        [ $# -ge 2 ] || die "usage: testbed.sh devices <build-dir> <device>..."
        setup_paths "$1" 0 "${ORBISK_BED_LOOK:-desktop}"
        shift
        [ $# -le $ports ] || die "at most $ports devices"
        exec 9>"$build/bed.lock"
        flock 9
        ensure_prefix
        map_devices "$@"
        ensure_display
        flock -u 9
        exec 9>&-
        printf 'export WINEPREFIX=%q WINEDEBUG=%q WINEDLLOVERRIDES=%q DISPLAY=%q\n' \
            "$WINEPREFIX" "$WINEDEBUG" "$WINEDLLOVERRIDES" ":$(cat "$bed/display")"
        ;;
    ctl)
        [ $# -ge 2 ] || die "usage: testbed.sh ctl <build-dir> [--bed N] [--timeout MS] COMMAND..."
        build=$(cd "$1" && pwd) || exit 3
        shift
        folder=$build/bed
        if [ "$1" = --bed ]; then
            [ $# -ge 3 ] || die "usage: testbed.sh ctl <build-dir> [--bed N] [--timeout MS] COMMAND..."
            [ "$2" = 0 ] || folder=$build/bed-$2
            shift 2
        fi
        sim=$(find_simulator) || { echo "testbed: no receiver simulator in $build (or ORBISK_GPSSIM)" >&2; exit 3; }
        exec "$sim" ctl "$folder" "$@"
        ;;
    stop)
        [ $# -eq 1 ] || die "usage: testbed.sh stop <build-dir>"
        [ -d "$1" ] || exit 0
        for folder in "$1"/bed "$1"/bed-[0-9]*; do
            [ -d "$folder" ] || continue
            number=${folder##*/bed}
            (
                setup_paths "$1" "${number#-}"
                stop_simulator
                pid=$(pid_of "$bed/xvfb.pid")
                alive "$pid" && kill "$pid" 2>/dev/null || true
                rm -f "$bed/xvfb.pid" "$bed/display"
                for look in desktop pocket; do
                    setup_paths "$1" "${number#-}" "$look"
                    [ -d "$prefix" ] && { wineserver -k 2>/dev/null || true; }
                done
            )
        done
        ;;
    *)
        die "usage: testbed.sh run|up|env|devices|ctl|stop ..."
        ;;
esac
