#!/usr/bin/env bash
# Rebuilds the data of the GUI's looks from art/looks: the built-in colour schemes
# (src/wendgui/schemedata.inc), the cursor templates (cursordata.inc) and the background
# textures (texturedata.inc), with contact sheets in docs/looks. Needs FreeType, zlib, fonts-dejavu-core
# and cjpeg (libjpeg-turbo-progs); the build itself never runs this.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for tool in schemes cursors textures; do
  g++ -std=c++20 -O2 -Wall -Wextra $(pkg-config --cflags freetype2) "$root/tools/looks/$tool.cpp" \
    -o "$out/$tool" $(pkg-config --libs freetype2) -lz
  "$out/$tool" "$root"
done
