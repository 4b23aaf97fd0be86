#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine: installs what is missing,
# builds, then either starts the player or runs every test.
#
#   bash setup.sh run     install, build, start Kelvari
#   bash setup.sh test    install, build, run the whole test suite with CTest
#   bash setup.sh deps    only install the packages
#
# Optional settings: KELVARI_BUILD_DIR (default: build), KELVARI_BUILD_TYPE
# (default: RelWithDebInfo), KELVARI_CMAKE_ARGS (extra CMake options) and
# KELVARI_CTEST_ARGS (extra CTest options, such as "-L engine").
set -euo pipefail

# Every Debian package the project needs, to build, test and benchmark.
PACKAGES=(
  build-essential cmake pkg-config git clang-format
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev dpkg-dev nasm
  libsdl2-dev libfftw3-dev
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins qt6-wayland libgl-dev fonts-wqy-microhei
  libwayland-dev wayland-protocols
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg sox xvfb xauth x11-utils xdotool dbus-daemon dbus-bin desktop-file-utils weston
)

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="${KELVARI_BUILD_DIR:-$here/build}"

# The player builds its own FFmpeg from Debian's source package of the
# installed version (tools/build_ffmpeg.sh): the machine's own archives, as
# source entries, beside its package entries.
SOURCES=/etc/apt/sources.list.d/kelvari-src.sources
source_entries() {
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
  elif [ -f /etc/apt/sources.list ]; then
    # One-line entries, as deb822 stanzas.
    awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) ++i; if ($2 ~ /^\[/) ++i;
           comps = ""; for (c = i + 2; c <= NF; ++c) comps = comps " " $c;
           printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:%s\n\n", $i, $(i + 1), comps }' \
      /etc/apt/sources.list
  fi
}

install_missing() {
  local missing=() update=""
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if ! apt-cache showsrc ffmpeg 2>/dev/null | grep -q '^Version:'; then
    echo "Adding Debian's source packages to apt's sources ($SOURCES)"
    source_entries | $sudo tee "$SOURCES" > /dev/null
    update=yes
  fi
  [ ${#missing[@]} -eq 0 ] && [ -z "$update" ] && return 0
  $sudo apt-get update -qq
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  # shellcheck disable=SC2086
  cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE="${KELVARI_BUILD_TYPE:-RelWithDebInfo}" ${KELVARI_CMAKE_ARGS:-}
  cmake --build "$build_dir" -j"$(nproc)"
}

case "${1:-}" in
  deps) install_missing ;;
  run)
    install_missing
    build
    exec "$build_dir/app/kelvari"
    ;;
  test)
    install_missing
    build
    cd "$build_dir"
    # shellcheck disable=SC2086
    ctest --output-on-failure -j"$(nproc)" ${KELVARI_CTEST_ARGS:-}
    ;;
  *)
    echo "usage: bash setup.sh run|test|deps" >&2
    exit 2
    ;;
esac
