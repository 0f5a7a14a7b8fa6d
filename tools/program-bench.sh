#!/usr/bin/env bash
# Benchmark of the running programs on the test bed: for each bit rate, the real
# orbisk-desktop.exe and orbisk-pocket.exe (GPS Status page shown) get their port opened as a
# user opens it, with the receiver simulator streaming: its own scenario at real pace at 4800
# (a cycle a second, its bytes at the line's pace: the line is busy most of each second), back
# to back as fast as the line carries at the higher rates. Printed per case:
#   - cycles the simulator sent; how many of them the full driver queue cut bytes from (lost:
#     what the program never got cannot be decoded); how many were seen decoded, their RMC in
#     the program's sentence log or their time on the status view; and how many neither
#     witness caught (unseen: the log's 101 entries show only the newest of a second's lines at
#     a fast rate, and the view shows only the newest of two fixes that come while its thread is
#     busy);
#   - CPU of the program plus the prefix's wineserver, and of a bare Win32 loop that opens the
#     same port as the programs do (through the same layer, with the same settings) and reads
#     one byte per ReadFile as their reader does, with no clock read and no file looked for
#     while it reads, and their ratio. The
#     bare loop runs side by side with the program, on a second bed (its own prefix, wineserver
#     and simulator) that carries the same stream, and both are read over the same seconds: the
#     machine's load and speed, which drift by a fifth from one minute to the next on a shared
#     machine, weigh on both alike;
#   - latency from the RMC's last byte written to the port to the status view showing its time
#     (median, 90th percentile), and to the sentence log holding it (median, 90th percentile;
#     the log is looked at every 25 ms);
#   - private memory of the program once it is up and at the end of the case.
# A real serial driver drops what does not fit its 2048-byte queue; the simulator does the same
# on the pty (queue=2048), so a program that cannot keep up loses cycles instead of slowing
# the receiver down.
#
#   tools/program-bench.sh [--seconds N] [--rates "silent 4800 4800-burst 38400 115200"]
#                          [--programs "desktop pocket"] [--exe-dir DIR] [--build DIR]
#   --seconds N   length of each measured pass (default 20; 600 for the ten-minute run)
#   --rates LIST  the cases: a bit rate (paced at 4800 and below, the line kept busy above);
#                 RATE-burst, one cycle a second handed over whole (a receiver with a large
#                 buffer); RATE-10hz, a real capture (../shared/data/haicom-305N.log) at ten
#                 cycles a second, paced; silent, the port open at 4800 on a line that sends
#                 nothing (CPU only)
#   --exe-dir DIR take orbisk-desktop.exe and orbisk-pocket.exe from DIR (for example a copy of
#                 earlier programs) instead of the build tree
#   --run-in N    let the stream settle N seconds before each counted pass (default 3); at 4800
#                 bit/s the sentence log takes some 25 s to fill its 101 entries, and only a full
#                 log shows what a program costs once it has run a while
#   --paced       every rate paced as a receiver sends one cycle a second, its bytes at the line's
#                 pace (by default only 4800 is; the higher rates keep the line busy)
#   --floor       after each program, the same case for its floor: the bare loop plus the least
#                 window-system work of the program's announcements (a message posted from the
#                 reader to a window at each, folded while one is on its way; on Pocket PC the
#                 activity signal for each it takes; once a cycle an invalidation and a paint
#                 that draws nothing), nothing decoded, logged or composed; its CPU against the
#                 bare loop's, side by side as for the program
# Needs the Windows tree built (cmake --preset windows && cmake --build --preset windows).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=20
rates="silent 4800 4800-burst 38400 115200"
programs="desktop pocket"
build=$here/build/windows
exe_dir=
floor=
paced=
port=COM3

while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --rates) rates=$2; shift 2 ;;
        --programs) programs=$2; shift 2 ;;
        --exe-dir) exe_dir=$(cd "$2" && pwd); shift 2 ;;
        --build) build=$(cd "$2" && pwd); shift 2 ;;
        --floor) floor=1; shift ;;
        --paced) paced=1; shift ;;
        --run-in) export ORBISK_BENCH_RUN_IN_S=$2; shift 2 ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done

die() { echo "program-bench: $*" >&2; exit 1; }

program_exe() {  # desktop|pocket -> the Unix path of the program
    local name=orbisk-$1.exe
    if [ -n "$exe_dir" ]; then echo "$exe_dir/$name"; else
        [ "$1" = desktop ] && echo "$build/desktop/$name" || echo "$build/pocketpc/$name"
    fi
}
for p in $programs; do
    [ -f "$(program_exe "$p")" ] || die "no $(program_exe "$p") (build the Windows tree)"
    [ -f "$build/bench/programs/program-bench-$p.exe" ] || die "no program-bench-$p.exe (build the Windows tree)"
done

# Bed 1 carries the bare loop's copy of the stream.
"$here/tools/testbed.sh" up "$build" 1
bare_env=$("$here/tools/testbed.sh" env "$build" 1)
bare_prefix=$(eval "$bare_env"; echo "$WINEPREFIX")
eval "$("$here/tools/testbed.sh" env "$build")"
bed=$build/bed
winpath() { echo "Z:${1//\//\\}"; }

# One command to a bed's simulator (orbisk-gpssim ctl); anything but "ok" ends the run.
sim_on() {  # bed command...
    local answer bed_number=$1
    shift
    answer=$("$here/tools/testbed.sh" ctl "$build" --bed "$bed_number" "$@") ||
        die "simulator of bed $bed_number: $* -> ${answer:-no answer}"
    echo "$answer"
}

iso() { date -u -d "@$1" +%Y-%m-%dT%H:%M:%SZ; }

# The receiver on the port of both beds for one case: a fix from the first cycle, a 2048-byte
# driver queue behind the pty, the same scenario from the same start; bed 0 records its stamps.
receiver() {  # case
    local now start n pace source rate=${1%%-*}
    now=$(date +%s)
    start=$((now - 120))
    source=(scenario start="$(iso "$start")" clock="$(iso "$now")")
    case $1 in
        silent) pace= ;;
        *-burst) pace=burst ;;
        *-10hz) pace=paced; source=("replay:$here/../shared/data/haicom-305N.log" pace=10) ;;
        *) [ "$rate" -le 4800 ] || [ -n "$paced" ] && pace=paced || pace=fast ;;
    esac
    for n in 0 1; do
        if [ -z "$pace" ]; then
            sim_on "$n" port "$port" silent >/dev/null
        else
            sim_on "$n" port "$port" "${source[@]}" rate="$rate" "$pace" stamps queue=2048 >/dev/null
        fi
    done
}
rate_of() { [ "$1" = silent ] && echo 4800 || echo "${1%%-*}"; }
stop_receivers() { sim_on 0 stop-all >/dev/null; sim_on 1 stop-all >/dev/null; }

# Run time of every thread of the processes, in nanoseconds: "<tid> <ns>" lines. Threads come
# and go (Wine starts and ends helpers), so two snapshots are compared thread by thread.
cpu_snapshot() {  # pid...
    local p t v
    for p in "$@"; do
        for t in /proc/"$p"/task/*; do
            { read -r v _ <"$t/schedstat"; } 2>/dev/null && echo "${t##*/} $v"
        done
    done
}

# The CPU share of one core that the threads used between two snapshots taken `ns` apart: a
# thread in both counts its growth, a new one all of its time (an ended one is not seen).
cpu_share() {  # before after ns
    awk -v ns="$3" 'NR == FNR { before[$1] = $2; next }
        { used += ($1 in before) ? $2 - before[$1] : $2 }
        END { printf "%.2f", 100 * used / ns }' <(echo "$1") <(echo "$2")
}

private_kb() {
    awk '/^Private_(Clean|Dirty):/ { s += $2 } END { print s + 0 }' /proc/"$1"/smaps_rollup 2>/dev/null || echo 0
}

in_prefix() {  # pid prefix
    tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -qx "WINEPREFIX=$2"
}

# The Unix process of a Windows program of `prefix` whose command line holds `text` (and not
# `other`).
unix_pid() {  # prefix text [other]
    local p line found=
    for p in /proc/[0-9]*; do
        p=${p#/proc/}
        line=$(tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline") || continue
        [[ $line == *"$2"* && $line != *"${3:-//}"* ]] || continue
        in_prefix "$p" "$1" && found=$p
    done
    [ -n "$found" ] && echo "$found"
}

wineserver_pid() {  # prefix
    local p
    for p in $(pgrep '^wineserver' || true); do
        in_prefix "$p" "$1" && { echo "$p"; return 0; }
    done
    return 1
}

wait_marker() {  # folder name seconds
    local i limit=$(($3 * 50))
    for ((i = 0; i < limit; i++)); do
        [ -f "$1/$2" ] && return 0
        if [ -f "$1/result" ] && grep -q '^error=' "$1/result"; then
            die "$(sed -n 's/^error=//p' "$1/result") (see $1)"
        fi
        sleep 0.02
    done
    die "waited ${3}s for $2 in $1"
}

now_ns() { date +%s%N; }

# CPU shares of a core used by two groups of processes over the same seconds: the program's
# quiet pass (the bench side only sleeps). Prints "<first group> <second group>".
measure_cpu() {  # folder "first pids" "second pids"
    local folder=$1 t0 t1 before1 before2 after1 after2 pid
    wait_marker "$folder" cpu-begin $((${ORBISK_BENCH_RUN_IN_S:-3} + 60))
    t0=$(now_ns)
    before1=$(cpu_snapshot $2)
    before2=$(cpu_snapshot $3)
    wait_marker "$folder" cpu-end $((seconds + ${ORBISK_BENCH_RUN_IN_S:-3} + 60))
    after1=$(cpu_snapshot $2)
    after2=$(cpu_snapshot $3)
    t1=$(now_ns)
    # A process gone by now would count as having used nothing.
    for pid in $2 $3; do [ -d "/proc/$pid" ] || die "process $pid ended before its CPU time was read"; done
    echo "$(cpu_share "$before1" "$after1" $((t1 - t0))) $(cpu_share "$before2" "$after2" $((t1 - t0)))"
}

value() { sed -n "s/^$2=//p" "$1/result"; }

# The bare loop on bed 1 for one case, reading its copy of the stream into `folder` from the
# start of a pass until after it (it reads on until told to stop, or a minute past the pass).
# Sets bare_bench (the wine process started here), bare_pid and bare_server.
start_bare_loop() {  # program rate folder
    (eval "$bare_env"
     exec wine "$build/bench/programs/program-bench-$1.exe" bare "$port" "$2" $((seconds + ${ORBISK_BENCH_RUN_IN_S:-3} + 60)) \
        "$(winpath "$3")") >"$3.log" 2>&1 </dev/null &
    bare_bench=$!
    wait_marker "$3" cpu-begin $((${ORBISK_BENCH_RUN_IN_S:-3} + 60))
    bare_pid=$(unix_pid "$bare_prefix" "program-bench-$1.exe bare") || die "cannot find the bare loop's process"
    bare_server=$(wineserver_pid "$bare_prefix") || die "cannot find bed 1's wineserver"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1fx", a / b; else print "-" }'; }

# The floor of one case: its loop on bed 0 and the bare loop on bed 1, side by side over the
# same seconds, as a program's quiet pass is measured.
floor_case() {  # program rate
    local dir=$results/$1-$2-floor floor_bench floor_pid floor_server cpu bare
    mkdir -p "$dir/floor" "$dir/bare"
    echo "== floor of $1 at $2 bit/s: $seconds s" >&2
    receiver "$2"
    start_bare_loop "$1" "$(rate_of "$2")" "$dir/bare"
    wine "$build/bench/programs/program-bench-$1.exe" floor "$port" "$(rate_of "$2")" "$seconds" "$(winpath "$dir/floor")" \
        >"$dir/floor.log" 2>&1 </dev/null &
    floor_bench=$!
    wait_marker "$dir/floor" started 60
    floor_pid=$(unix_pid "$WINEPREFIX" "program-bench-$1.exe floor") || die "cannot find the floor's process"
    floor_server=$(wineserver_pid "$WINEPREFIX") || die "cannot find the prefix's wineserver"
    read -r cpu bare < <(measure_cpu "$dir/floor" "$floor_pid $floor_server" "$bare_pid $bare_server")
    [ -n "$bare" ] || die "no CPU figures for the floor's pass"
    touch "$dir/floor/exit" "$dir/bare/exit"
    wait "$floor_bench" || die "the floor failed (see $dir/floor.log)"
    wait "$bare_bench" || die "the bare loop failed (see $dir/bare.log)"
    stop_receivers
    rows+=("| $1 floor | $2 | - | - | $(value "$dir/floor" announced) announced | - | $cpu % | $bare % | \
$(ratio "$cpu" "$bare") | - | - | - | - |")
    printf '   floor: cpu %s %% vs bare %s %%; %s announcements\n' "$cpu" "$bare" "$(value "$dir/floor" announced)" >&2
}

# Each case's markers, results and logs, kept for a look afterwards.
results=$build/program-bench
rm -rf "$results"
rows=()
stop_receivers

for rate in $rates; do
    for program in $programs; do
        case_dir=$results/$program-$rate
        mkdir -p "$case_dir/run" "$case_dir/bare"
        exe=$(program_exe "$program")
        echo "== $program at $rate bit/s: $seconds s a pass" >&2
        receiver "$rate"
        stamps=$(winpath "$bed/stamps/rmc-${port,,}.txt")
        [ "$rate" != silent ] || stamps=-

        # The bare loop on bed 1, from before the program's quiet pass until after it.
        start_bare_loop "$program" "$(rate_of "$rate")" "$case_dir/bare"

        # The program on bed 0: started, opened, watched quietly (CPU, cycles), then with the
        # pixel poller (latency); on a silent line only the quiet pass.
        wine "$build/bench/programs/program-bench-$program.exe" program "$(winpath "$exe")" "$port" \
            "$(rate_of "$rate")" "$seconds" "$(winpath "$case_dir/run")" "$stamps" \
            >"$case_dir/run.log" 2>&1 </dev/null &
        bench=$!
        wait_marker "$case_dir/run" started 60
        pid=$(unix_pid "$WINEPREFIX" "$(basename "$exe")" program-bench) || die "cannot find the program's process"
        server=$(wineserver_pid "$WINEPREFIX") || die "cannot find the prefix's wineserver"
        memory_start=$(private_kb "$pid")
        touch "$case_dir/run/go"
        read -r cpu bare < <(measure_cpu "$case_dir/run" "$pid $server" "$bare_pid $bare_server")
        [ -n "$bare" ] || die "no CPU figures for the quiet pass"
        [ ! -f "$case_dir/bare/cpu-end" ] || die "the bare loop stopped reading before the quiet pass ended"
        touch "$case_dir/bare/exit"
        wait "$bare_bench" || die "the bare loop failed (see $case_dir/bare.log)"
        wait_marker "$case_dir/run" result $((seconds * 3 + 120))
        memory_end=$(private_kb "$pid")
        touch "$case_dir/run/exit"
        wait "$bench" || die "the bench side failed (see $case_dir/run.log)"
        stop_receivers

        r=$case_dir/run
        sent=$(value "$r" sent)
        decoded=$(value "$r" decoded)
        rows+=("| $program | $rate | $sent | $(value "$r" damaged) | $decoded | $((sent - decoded)) | $cpu % | $bare % | $(ratio "$cpu" "$bare") | \
$(value "$r" latency_median_ms) | $(value "$r" latency_p90_ms) | $(value "$r" log_latency_median_ms) / $(value "$r" log_latency_p90_ms) | $((memory_start / 1024)).$(((memory_start % 1024) * 10 / 1024)) → \
$((memory_end / 1024)).$(((memory_end % 1024) * 10 / 1024)) MiB |")
        printf '   sent %s, decoded %s (%s shown but not seen in the log, looked at every %s ms at worst; %s with bytes dropped by the full queue); cpu %s %% vs bare %s %%; latency %s samples, median %s ms, p90 %s ms (min %s, max %s; %s changes, %s unrecognised; poll every %s us, p99 %s us); log latency %s samples, median %s ms, p90 %s ms\n' \
            "$sent" "$decoded" "$(value "$r" not_in_log)" "$(value "$r" log_round_max_ms)" "$(value "$r" damaged)" "$cpu" "$bare" "$(value "$r" latency_samples)" \
            "$(value "$r" latency_median_ms)" "$(value "$r" latency_p90_ms)" "$(value "$r" latency_min_ms)" \
            "$(value "$r" latency_max_ms)" "$(value "$r" changes)" "$(value "$r" unrecognised)" \
            "$(value "$r" grab_median_us)" "$(value "$r" grab_p99_us)" "$(value "$r" log_latency_samples)" \
            "$(value "$r" log_latency_median_ms)" "$(value "$r" log_latency_p90_ms)" >&2
        # A silent line announces nothing: its floor is the bare loop.
        if [ -n "$floor" ] && [ "$rate" != silent ]; then floor_case "$program" "$rate"; fi
    done
done

echo
echo "| program | bit/s | cycles sent | lost (bytes dropped) | seen decoded | unseen | CPU program + wineserver | bare one-byte loop | ratio | latency median ms | p90 ms | log latency median / p90 ms | private memory start → end |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "Goals: 0 cycles lost; CPU at most 1.5x the bare loop at 4800 and 115200; latency median at most 5 ms."
echo "CPU: share of one core over a quiet ${seconds}-second pass (the bench side sleeps); cycles and latency: a watched pass of the same length."
