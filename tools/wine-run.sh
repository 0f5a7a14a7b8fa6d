#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's own prefix, with the test bed up
# (COM1..COM11 on the receiver simulator, an X display): see testbed.sh.
# CTest calls it as the cross build's emulator: wine-run.sh <prefix-dir> <program.exe> [args...]
exec "$(dirname "${BASH_SOURCE[0]}")/testbed.sh" run "$@"
