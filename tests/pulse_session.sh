#!/usr/bin/env bash
# PulseAudio alone, of the tests' own (as sound_setups.sh starts it: a
# session bus, a null sink named sink_a, the default), touching nothing of
# the machine's:
#   pulse_session.sh start DIR   starts it; DIR/env holds the variables
#                                that reach it
#   pulse_session.sh stop DIR    ends it
set -euo pipefail
what="$1" dir="$2"
here="$(cd "$(dirname "$0")" && pwd)"
case "$what" in
  start)
    source "$here/sound_setups.sh"
    mkdir -p "$dir/run"
    chmod 700 "$dir/run"
    printf 'autospawn = no\n' >"$dir/client.conf"
    export PULSE_CLIENTCONFIG="$dir/client.conf" XDG_RUNTIME_DIR="$dir/run"
    unset PIPEWIRE_REMOTE PULSE_SERVER SDL_AUDIODRIVER
    start_bus "$dir"
    start_pulseaudio "$dir"
    printf '%s\n' "${setup_pids[@]}" >"$dir/pids"
    cat "$dir/bus.pid" >>"$dir/pids"
    printf 'PULSE_SERVER=%s\nPULSE_CLIENTCONFIG=%s\nXDG_RUNTIME_DIR=%s\nDBUS_SESSION_BUS_ADDRESS=%s\n' \
      "$PULSE_SERVER" "$PULSE_CLIENTCONFIG" "$dir/run" "$DBUS_SESSION_BUS_ADDRESS" >"$dir/env"
    ;;
  stop)
    [ -f "$dir/pids" ] && kill $(cat "$dir/pids") 2>/dev/null || true
    rm -f "$dir/pids"
    ;;
esac
