#!/usr/bin/env bash
# The release zip as a Windows user meets it: packed by the target `release`, unpacked into
# an empty folder and each program started from there, under a fresh Wine prefix made for
# this test alone (no port map, no copied fonts, nothing of the test bed's) on an X display of
# its own. The checks themselves are release_test.cpp.
#   run_release_test.sh <build-dir> <release.zip> <release-tests.exe>
set -euo pipefail
build=$1 zip=$2 checks=$3
work=$build/release-check

cmake --build "$build" --target release >/dev/null

rm -rf "$work"
mkdir -p "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")

export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export ORBISK_RELEASE_DIR="Z:${work//\//\\}\\unpacked"
export ORBISK_RELEASE_ZIP=${zip##*/}
# Wine hands the stderr of a session's first program to the session's own processes, which
# outlive it; the log keeps them off ours (CTest would wait for them).
log=$work/wine.log
finish() { wineserver -k 2>/dev/null || true; }
trap finish EXIT
DISPLAY= wineboot -i >>"$log" 2>&1 </dev/null
wineserver -w
status=0
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" wine "$checks" 2>>"$log" </dev/null || status=$?
[ $status -eq 0 ] || { echo "--- Wine's messages ($log):"; tail -n 40 "$log"; } >&2
exit $status
