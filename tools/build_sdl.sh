#!/usr/bin/env bash
# Builds the player's own SDL: the audio subsystem only (no video, input,
# joysticks or haptics), static and position-independent, from Debian's own
# source package of the SDL version installed on this machine. The sound
# servers' client libraries (PulseAudio, ALSA) are loaded when SDL first
# opens a device on them, as upstream SDL does, rather than linked in: a
# player on the dummy or disk driver (the tests) loads none of them.
#
#   bash tools/build_sdl.sh CACHE_DIR
#
# Prints the installation prefix. It is built once and kept in
# CACHE_DIR/sdl/<version>-<configuration's hash>, as tools/build_ffmpeg.sh
# keeps FFmpeg. Needs a deb-src entry for Debian's archive (setup.sh adds it),
# dpkg-dev, and the development files libsdl2-dev depends on.
set -euo pipefail
cache="${1:?usage: build_sdl.sh CACHE_DIR}"

options=(
  --enable-static --disable-shared --with-pic
  --disable-video --disable-render --disable-joystick --disable-haptic --disable-hidapi
  --disable-sensor --disable-power --disable-filesystem --disable-locale --disable-misc
  --disable-libudev --disable-ime --disable-ibus --disable-fcitx
  --enable-audio --enable-dummyaudio --enable-diskaudio
  --enable-pulseaudio --enable-pulseaudio-shared --enable-alsa --enable-alsa-shared
  --disable-pipewire --disable-jack --disable-esd --disable-arts --disable-nas
  --disable-sndio --disable-oss --disable-libsamplerate
)

version=$(dpkg-query -W -f='${source:Version}' libsdl2-dev 2>/dev/null || true)
[ -n "$version" ] || { echo "libsdl2-dev is not installed: its version picks the source" >&2; exit 1; }
hash=$( { printf '%s\n' "${options[@]}"; uname -m; } | sha256sum | cut -c1-12)
prefix="$cache/sdl/$(echo "$version" | tr ':+~' '___')-$hash"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$prefix.work"
rm -rf "$work" "$prefix"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
started=$(date +%s)
(
  cd "$work"
  echo "SDL $version: fetching Debian's source package" >&2
  apt-get source --download-only "libsdl2=$version" >&2
  dpkg-source --no-check -x ./*.dsc src >&2 # Debian's own patches applied
  cd src
  echo "SDL $version: configuring the audio-only build" >&2
  ./configure --prefix="$prefix" "${options[@]}" > "$work/configure.log" 2>&1 ||
    { tail -20 "$work/configure.log" >&2; exit 1; }
  # The sound servers the desktop uses must be there, each loaded when used.
  for server in pulse alsa; do
    grep -q "^Audio drivers.*$server(dynamic)" "$work/configure.log" ||
      { echo "SDL $version: the $server driver was not configured" >&2; tail -30 "$work/configure.log" >&2; exit 1; }
  done
  echo "SDL $version: building" >&2
  make -j"$(nproc)" > "$work/make.log" 2>&1 || { tail -30 "$work/make.log" >&2; exit 1; }
  make install > /dev/null
)
touch "$prefix/.complete"
echo "SDL $version: built in $(( $(date +%s) - started )) s into $prefix" >&2
echo "$prefix"
