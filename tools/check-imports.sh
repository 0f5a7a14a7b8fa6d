#!/usr/bin/env bash
# Checks that Windows programs import nothing but the system's own DLLs, so that each .exe
# runs on its own (the build links the C and C++ run-times statically).
#   check-imports.sh <objdump> <program.exe>...
set -euo pipefail
objdump=$1
shift
# Windows' own libraries; msvcrt.dll is the C run-time every Windows ships.
allowed='^(kernel32|user32|gdi32|comctl32|advapi32|msvcrt|shell32|ole32|comdlg32|ws2_32)\.dll$'
status=0
for program in "$@"; do
    names=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [ -n "$names" ] || { echo "check-imports: no import table read from $program" >&2; status=1; continue; }
    while read -r dll; do
        if ! echo "$dll" | tr '[:upper:]' '[:lower:]' | grep -Eq "$allowed"; then
            echo "check-imports: $(basename "$program") imports $dll, which is not a system DLL" >&2
            status=1
        fi
    done <<<"$names"
    echo "$(basename "$program"): $(echo $names)"
done
exit $status
