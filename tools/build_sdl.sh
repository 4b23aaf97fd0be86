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
# keeps FFmpeg (tools/own_build.sh). Needs the development files libsdl2-dev
# depends on.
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

# The sound servers the desktop uses must be there, each loaded when used.
check_configure() {
  local server
  for server in pulse alsa; do
    grep -q "^Audio drivers.*$server(dynamic)" "$1" ||
      { echo "SDL: the $server driver was not configured" >&2; tail -30 "$1" >&2; return 1; }
  done
}

source "$(dirname "${BASH_SOURCE[0]}")/own_build.sh"
own_build "$cache" SDL libsdl2-dev libsdl2 sdl "${options[@]}"
