#!/usr/bin/env bash
# Installs every Debian package the build, the player and the tests need; asks apt only for what is missing.
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config ninja-build ccache
  libsdl2-dev libx11-dev libxfixes-dev libxrandr-dev libxinerama-dev libxext-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libfreetype-dev libfontconfig-dev libicu-dev
  zlib1g-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core fonts-urw-base35
  ffmpeg sox imagemagick netpbm libpng-tools libjpeg-turbo-progs gifsicle giflib-tools icoutils
  libpixman-1-dev libpng-dev libgif-dev libcairo2-dev
  xvfb xclip xdotool x11-xkb-utils x11-utils
  fig2dev pstoedit libwmf-bin
  acl e2fsprogs
  desktop-file-utils
  wamerican hunspell-en-us libhunspell-dev libpango1.0-dev
  mpd mpc python3-m3u8 dos2unix
  libreoffice-writer-nogui libreoffice-draw-nogui python3-uno unrtf python3-html5lib pngcheck libxml2-utils
  libfluidsynth-dev timgm6mb-soundfont midicsv abcmidi
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
