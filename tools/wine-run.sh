#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's own prefix.
# CTest calls it as the cross build's emulator: wine-run.sh <prefix-dir> <program.exe> [args...]
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  # Several tests may start at once; one of them makes the prefix.
  exec 9>"$prefix.lock"
  flock 9
  [ -f "$prefix/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
  flock -u 9
fi
exec wine "$@"
