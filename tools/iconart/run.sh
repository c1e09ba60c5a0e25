#!/usr/bin/env bash
# Rebuilds the built-in icon pictures (src/wendteps/iconart.inc) and their contact sheet
# (docs/icons/sheet.png) from art/icons, and the program's own icon (src/platform/user32/programicon.inc,
# docs/icons/program.png) from art/icons/program.txt. Needs fonts-material-design-icons-iconfont,
# fonts-dejavu-core, FreeType and zlib; the build itself never runs this.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra $(pkg-config --cflags freetype2) "$root/tools/iconart/iconart.cpp" \
  -o "$out/iconart" $(pkg-config --libs freetype2) -lz
"$out/iconart" "$root"
g++ -std=c++20 -O2 -Wall -Wextra "$root/tools/iconart/programicon.cpp" -o "$out/programicon" -lz
"$out/programicon" "$root"
