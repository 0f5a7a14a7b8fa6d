#!/usr/bin/env bash
# Checks the rules of the source tree's layout (docs/layout.md):
#  - the folders depend one way: a folder includes only from itself and the folders before
#    it in `order` below; the two programs' frames, last, include nothing of each other;
#  - the display includes nothing of the serial link: the view draws what the engine hands it;
#  - only Win32 files include Win32: outside a win/ folder (and outside desktop/, which is
#    Win32 throughout) no file includes a Windows header or a file from a win/ folder, but
#    for the chief headers that declare Win32 types;
#  - the tools and the benchmarks stand beside the product, which includes neither (nor the
#    tests). A tool runs on the build machine: it includes its own folder and the portable
#    files of base/, nmea/ and display/ (the simulator shares the sentence checksum, the picture
#    painter the view's geometry), and nothing of Win32, of the tests or of another tool. A
#    benchmark is a program of the product's kind: it includes its own folder, any product
#    folder and the tests' toolkit and fixtures, but no tool and no other benchmark.
#   check-layering.sh <source dir>
set -euo pipefail
cd "$1"

order=(base celayer threads nmea serial engine shell display setup desktop pocketpc)
# The NMEA port answers the grid query itself: the TM2 projection, which needs nothing but the
# fix record, is the one file of a later folder that an earlier one uses.
allowed_upward='^serial/[^:]*: engine/tm2_projector\.h$'
# Pairs that stay apart although the order would let the first use the second: the status
# view takes its record from the engine (display/fix_source.h), never from the port below it.
kept_apart='^display/[^:]*: serial/'
# Portable places where Win32 may appear: the chief headers of the serial link and the
# engine, and the date-time record, which is the system's own on Windows only.
win32_headers='^(serial/(serial_port|nmea_port|command_writer)\.h|engine/gps_engine\.h'
win32_headers+='|base/system_time\.h)$'

declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done
# The frames share the top rank: neither sits on the other.
rank[pocketpc]=${rank[desktop]}

windows_header='^<(windows|windef|winbase|minwinbase|commctrl)\.h>$'

status=0
while IFS=: read -r file _ included; do
    from=${file%%/*}
    to=${included%%/*}
    [ -n "${rank[$to]+set}" ] || continue
    [ "$from" = "$to" ] && continue
    [[ "$file: $included" =~ $allowed_upward ]] && continue
    if [[ "$file: $included" =~ $kept_apart ]]; then
        echo "check-layering: $file includes $included: the display takes its record from the engine" >&2
        status=1
        continue
    fi
    if [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
        echo "check-layering: $file includes $included: $to is not below $from" >&2
        status=1
    fi
done < <(grep -rHnoE '^#include "[^"]+"' "${order[@]}" | sed -E 's/:#include "([^"]+)"$/:\1/')

while IFS=: read -r file _ included; do
    case "$file" in */win/* | desktop/*) continue ;; esac
    [[ "$file" =~ $win32_headers ]] && continue
    if [[ "$included" =~ $windows_header || "$included" == */win/* ]]; then
        echo "check-layering: $file includes $included, but sits outside a win/ folder" >&2
        status=1
    fi
done < <(grep -rHnoE '^#include ["<][^">]+[">]' "${order[@]}" \
             | sed -E 's/:#include "([^"]+)"$/:\1/; s/:#include (<[^>]+>)$/:\1/')

# A file's own room beside the product: its folder under tools/ or bench/ (bench/ itself for a
# file at its top).
room_of() {
    local rest=${1#*/}
    case "$rest" in */*) echo "${1%%/*}/${rest%%/*}" ;; *) echo "${1%%/*}" ;; esac
}

beside=(tools bench)
sources=(--include='*.h' --include='*.cpp' --include='*.rc')
while IFS=: read -r file _ included; do
    from=${file%%/*}
    to=${included%%/*}
    # Includes named from the top of the tree only: a header beside the file or one of a library
    # is no folder's business.
    case "$to" in tools | bench | tests) ;; *) [ -n "${rank[$to]+set}" ] || continue ;; esac
    reason=
    if [ -n "${rank[$from]+set}" ]; then
        case "$to" in tools | bench | tests) reason="the product includes no $to" ;; esac
    elif [ "$from" = tools ]; then
        case "$to" in
            tools) [ "$(room_of "$included")" = "$(room_of "$file")" ] || reason="one tool includes no other" ;;
            base | nmea | display) [[ "$included" == */win/* ]] && reason="a tool includes no Win32" ;;
            *) reason="a tool includes its own folder, base, nmea and display only" ;;
        esac
    else
        case "$to" in
            bench) [ "$(room_of "$included")" = "$(room_of "$file")" ] || reason="one benchmark includes no other" ;;
            tools) reason="a benchmark includes no tool" ;;
        esac
    fi
    if [ -n "$reason" ]; then
        echo "check-layering: $file includes $included: $reason" >&2
        status=1
    fi
done < <(grep -rHnoE "${sources[@]}" '^#include "[^"]+"' "${order[@]}" "${beside[@]}" | sed -E 's/:#include "([^"]+)"$/:\1/')

while IFS=: read -r file _ included; do
    if [[ "$included" =~ $windows_header ]]; then
        echo "check-layering: $file includes $included: a tool includes no Win32" >&2
        status=1
    fi
done < <(grep -rHnoE "${sources[@]}" '^#include <[^>]+>' tools | sed -E 's/:#include (<[^>]+>)$/:\1/')

[ $status -eq 0 ] && echo "check-layering: the folders depend one way, the display stays off the serial link, Win32 stays in win/, tools and benchmarks keep to theirs"
exit $status
