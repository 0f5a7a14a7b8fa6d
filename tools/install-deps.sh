#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian (bookworm) machine.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  g++-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386 wine64 xvfb xauth x11-utils imagemagick xdotool zip
  # What Wine only recommends but a user sees: its own fonts (Tahoma, Marlett for the caption
  # buttons, System, MS Sans Serif) and the metric-compatible Arial, Times and Courier.
  fonts-wine fonts-liberation
  # What tools/wine-fonts.py makes the device's faces with, for the test beds and the demo.
  python3-fonttools ttfautohint
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && { echo "install-deps: everything is installed"; exit 0; }

SUDO=
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
