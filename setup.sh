#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine: installs what is missing,
# builds, then either starts the player or runs every test.
#
#   bash setup.sh run     install, build, start Kelvari
#   bash setup.sh test    install, build, run the whole test suite with CTest
#   bash setup.sh deps    only install the packages
#   bash setup.sh package install, build and make the Debian package
#                         (build-package/kelvari_*.deb)
#
# Installing takes root: as root, or through sudo for a user who may use it.
# A user who may not installs the packages as root first (`su -c 'bash
# setup.sh deps'`), then runs the set-up as themselves. The player itself is
# never started as root, which has no desktop session to show it in.
#
# Optional settings: KELVARI_BUILD_DIR (default: build), KELVARI_BUILD_TYPE
# (default: RelWithDebInfo), KELVARI_CMAKE_ARGS (extra CMake options) and
# KELVARI_CTEST_ARGS (extra CTest options, such as "-L engine").
set -euo pipefail

# Every Debian package the project needs, to build, test and benchmark.
PACKAGES=(
  build-essential cmake pkg-config git clang-format zlib1g-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev dpkg-dev nasm
  libsdl2-dev
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins qt6-wayland qt6-wayland-dev qt6-translations-l10n libgl-dev
  fonts-wqy-microhei libuchardet-dev
  libwayland-dev wayland-protocols libxcb1-dev libxcb-shm0-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fuse3 libfuse3-dev
  libpipewire-0.3-dev libpulse-dev pipewire pipewire-bin wireplumber pipewire-pulse pulseaudio-utils
  ffmpeg sox xvfb xauth x11-utils xdotool dbus-daemon dbus-bin desktop-file-utils weston
  g++-aarch64-linux-gnu qemu-user file
  lintian appstream
)
# For the tests alone: the sound set-ups they start (PulseAudio alone, or
# beside a PipeWire daemon), another player as the reference for when a
# sample is heard, clang with libFuzzer for the build with clang and the
# fuzz programs, and FLAC's own tools, which write the cue sheet block that
# FFmpeg does not.
TEST_PACKAGES=(pulseaudio mpv clang libclang-rt-14-dev flac)

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="${KELVARI_BUILD_DIR:-$here/build}"
os_release="${KELVARI_OS_RELEASE:-/etc/os-release}"

# Debian 12's packages are what this set-up installs and builds against;
# elsewhere it changes nothing.
check_system() {
  local id="" version="" name=""
  # shellcheck disable=SC1090
  [ -r "$os_release" ] && { id=$(. "$os_release"; echo "${ID:-}"); version=$(. "$os_release"; echo "${VERSION_ID:-}"); name=$(. "$os_release"; echo "${PRETTY_NAME:-}"); }
  if [ "$id" != debian ] || [ "$version" != 12 ]; then
    echo "This set-up supports Debian 12 only, and this is ${name:-an unknown system}: it has changed nothing. Install the packages named in setup.sh with your system's own tools, then build with CMake (see the README)." >&2
    exit 1
  fi
}

# Whether this user can act as root: is root, or may use sudo.
root_or_sudo() {
  [ "$(id -u)" -eq 0 ] && return 0
  command -v sudo >/dev/null || return 1
  sudo -n true 2>/dev/null && return 0
  [[ " $(id -nG) " =~ \ (sudo|admin|wheel)\  ]]
}

# Checked before anything is changed, and told in one line.
need_root() {
  root_or_sudo && return 0
  echo "Installing Debian's packages takes root, and $(id -un) may not use sudo: run 'su -c \"bash $here/setup.sh deps\"' with root's password, then 'bash $here/setup.sh ${command:-run}' again as $(id -un)." >&2
  exit 1
}

# Runs a command as root: directly, or through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The player builds its own FFmpeg and SDL from Debian's source packages
# (tools/build_ffmpeg.sh): source entries for Debian's own archives only,
# those whose releases apt knows as Debian's, checked with Debian's keyring.
# Third-party archives are left alone.
SOURCES=/etc/apt/sources.list.d/kelvari-src.sources
KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg
source_entries() {
  apt-cache policy | awk -v keyring="$KEYRING" '
    $1 ~ /^[0-9]+$/ && $2 ~ /^[a-z+]+:\/\// { uri = $2; split($3, sc, "/"); suite = sc[1]; comp = sc[2]; next }
    $1 == "release" && uri != "" {
      key = uri " " suite
      if ($2 ~ /(^|,)o=Debian(,|$)/) {
        if (!(key in comps)) { order[n++] = key; comps[key] = comp }
        else if (index(" " comps[key] " ", " " comp " ") == 0) comps[key] = comps[key] " " comp
      }
      uri = ""
    }
    END {
      for (i = 0; i < n; ++i) {
        split(order[i], us, " ")
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", us[1], us[2], comps[order[i]]
        if (keyring != "") printf "Signed-By: %s\n", keyring
        printf "\n"
      }
    }'
}

install_missing() { # [EXTRA PACKAGE...]
  local missing=() update=""
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # grep reads all of it: with -q it would stop early, and apt-cache's
  # broken pipe would fail the test under pipefail.
  local sources=""
  apt-cache showsrc ffmpeg 2>/dev/null | grep '^Version:' > /dev/null || sources=yes
  [ ${#missing[@]} -eq 0 ] && [ -z "$sources" ] && return 0
  need_root
  if [ -n "$sources" ]; then
    # A machine that never updated knows no archive yet.
    apt-cache policy | grep 'o=Debian' > /dev/null || as_root apt-get update -qq
    [ -f "$KEYRING" ] || KEYRING=""
    echo "Adding Debian's source packages to apt's sources ($SOURCES)"
    source_entries | as_root tee "$SOURCES" > /dev/null
    update=yes
  fi
  [ ${#missing[@]} -eq 0 ] && [ -z "$update" ] && return 0
  as_root apt-get update -qq
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  # PulseAudio installed here is for the tests, which start their own: on
  # a desktop whose sound server is PipeWire's, a PulseAudio started at
  # login would take its socket. Nothing starts it but the tests.
  if [[ " ${missing[*]} " == *" pulseaudio "* ]] && command -v systemctl >/dev/null; then
    as_root systemctl --global mask pulseaudio.service pulseaudio.socket >/dev/null 2>&1 || true
  fi
}

build() {
  # shellcheck disable=SC2086
  cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE="${KELVARI_BUILD_TYPE:-RelWithDebInfo}" ${KELVARI_CMAKE_ARGS:-}
  cmake --build "$build_dir" -j"$(nproc)"
}

# A build folder made by an earlier run as root cannot be built in by a user.
check_build_dir() {
  if [ -e "$build_dir" ] && [ ! -w "$build_dir" ]; then
    echo "$build_dir belongs to $(stat -c %U "$build_dir") (an earlier run as root?): remove it as root, or set KELVARI_BUILD_DIR to another folder." >&2
    exit 1
  fi
}

command="${1:-}"
case "$command" in
  deps|run|test|package) check_system ;;
esac
case "$command" in
  deps) install_missing "${TEST_PACKAGES[@]}" ;;
  run)
    install_missing
    if [ "$(id -u)" -eq 0 ]; then
      echo "The packages are in place. The player is not started as root, which has no desktop session to show it in: run 'bash $here/setup.sh run' as the desktop's user." >&2
      exit 1
    fi
    check_build_dir
    build
    exec "$build_dir/app/kelvari"
    ;;
  test)
    install_missing "${TEST_PACKAGES[@]}"
    check_build_dir
    build
    cd "$build_dir"
    # shellcheck disable=SC2086
    ctest --output-on-failure -j"$(nproc)" ${KELVARI_CTEST_ARGS:-}
    ;;
  package)
    install_missing
    # Debian's own FFmpeg and SDL libraries, not copies built into the
    # program: Debian's security updates of the decoders reach the packaged
    # player, as its policy on embedded code asks.
    package_dir="${KELVARI_PACKAGE_DIR:-$here/build-package}"
    # Only what the package holds is built: CPack's install would otherwise
    # build every test first, on one core.
    cmake -S "$here" -B "$package_dir" -DCMAKE_BUILD_TYPE=Release -DKELVARI_SYSTEM_FFMPEG=ON \
      -DKELVARI_SYSTEM_SDL=ON -DKELVARI_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
    cmake --build "$package_dir" -j"$(nproc)" --target kelvari package_docs
    (cd "$package_dir" && cpack -G DEB)
    ls "$package_dir"/kelvari_*.deb
    ;;
  *)
    echo "usage: bash setup.sh run|test|deps|package" >&2
    exit 2
    ;;
esac
