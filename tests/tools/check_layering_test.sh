#!/usr/bin/env bash
# The layout checker against small trees, one planted include each: what it must let pass and
# what it must refuse.
#   check_layering_test.sh <check-layering.sh>
set -uo pipefail
checker=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file | the line it holds | pass or fail
cases='
tools/gpssim/a.cpp|#include "tools/gpssim/b.h"|pass
tools/gpssim/a.cpp|#include "nmea/nmea_checksum.h"|pass
tools/gpssim/a.cpp|#include "base/variant.h"|pass
tools/painter/a.cpp|#include "display/status_geometry.h"|pass
tools/gpssim/a.cpp|#include <stdio.h>|pass
tools/gpssim/a.cpp|#include "gtest/gtest.h"|pass
tools/gpssim/a.cpp|#include "tools/painter/b.h"|fail
tools/gpssim/a.cpp|#include "tests/support/win/sim_control.h"|fail
tools/gpssim/a.cpp|#include "serial/nmea_port.h"|fail
tools/gpssim/a.cpp|#include "display/win/status_panel.h"|fail
tools/gpssim/a.cpp|#include "bench/x/b.h"|fail
tools/gpssim/a.cpp|#include <windows.h>|fail
bench/x/a.cpp|#include "display/win/status_renderer.h"|pass
bench/x/a.cpp|#include "tests/support/win/sim_control.h"|pass
bench/x/a.cpp|#include "bench/x/b.h"|pass
bench/x/a.rc|#include "shell/win/shared_resources.rc"|pass
bench/x/a.cpp|#include <windows.h>|pass
bench/x/a.cpp|#include "bench/y/b.h"|fail
bench/a.cpp|#include "bench/y/b.h"|fail
bench/x/a.cpp|#include "tools/gpssim/scenario.h"|fail
nmea/a.cpp|#include "tools/gpssim/scenario.h"|fail
engine/a.cpp|#include "tests/support/b.h"|fail
display/win/a.cpp|#include "bench/x/b.h"|fail
display/win/a.cpp|#include "engine/gps_engine.h"|pass
display/win/a.cpp|#include "nmea/gps_fix.h"|pass
display/win/a.cpp|#include "serial/nmea_port.h"|fail
display/a.cpp|#include "serial/port_name.h"|fail
setup/win/a.cpp|#include "serial/nmea_port.h"|pass
tools/gpssim/README.md|#include "tests/support/win/sim_control.h"|pass
threads/win/a.cpp|#include "celayer/win/platform.h"|pass
serial/win/a.cpp|#include "threads/win/worker_thread.h"|pass
threads/win/a.cpp|#include "serial/nmea_port.h"|fail
celayer/win/a.cpp|#include "threads/win/scoped_lock.h"|fail
tools/gpssim/a.cpp|#include "threads/win/scoped_lock.h"|fail
'

failures=0
while IFS='|' read -r file line expected; do
    [ -n "$file" ] || continue
    tree=$work/tree
    rm -rf "$tree"
    mkdir -p "$tree/$(dirname "$file")"
    printf '%s\n' "$line" > "$tree/$file"
    if "$checker" "$tree" > /dev/null 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $file with '$line': expected $expected, got $got" >&2
        failures=$((failures + 1))
    fi
done <<< "$cases"

[ $failures -eq 0 ] && echo "check-layering: every planted include judged as expected"
exit $(( failures > 0 ))
