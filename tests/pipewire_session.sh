#!/usr/bin/env bash
# A PipeWire session of the tests' own, touching nothing of the machine's:
# a runtime folder, a session bus, pipewire, wireplumber and pipewire-pulse
# (so that `pactl` and SDL's PulseAudio driver reach it), and null sinks.
#
#   pipewire_session.sh start DIR [SINK...]   starts it; DIR/env holds the
#                                             variables that reach it
#   pipewire_session.sh stop DIR              ends it
#
# Each SINK is a null sink of that node name (its description: "Test SINK");
# the first is the default. Its monitor can be recorded with
#   pw-record -P '{ stream.capture.sink=true }' --target SINK FILE
set -euo pipefail
what="$1" dir="$2"
shift 2
case "$what" in
  start)
    mkdir -p "$dir/run" "$dir/state" "$dir/config"
    chmod 700 "$dir/run"
    export XDG_RUNTIME_DIR="$dir/run" PIPEWIRE_RUNTIME_DIR="$dir/run"
    # What the session manager remembers (the default chosen, each stream's
    # device) stays in the session's folder, not in the user's.
    export XDG_STATE_HOME="$dir/state" XDG_CONFIG_HOME="$dir/config"
    unset PIPEWIRE_REMOTE
    # pactl asks before pipewire-pulse answers: where PulseAudio itself is
    # installed, it would start a daemon of its own in the session's folder,
    # which then holds the socket pipewire-pulse wants.
    printf 'autospawn = no\n' >"$dir/client.conf"
    export PULSE_CLIENTCONFIG="$dir/client.conf"
    dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$dir/bus" 4>"$dir/pids"
    export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$dir/bus")"
    pipewire >"$dir/pipewire.log" 2>&1 &
    echo $! >>"$dir/pids"
    for _ in $(seq 100); do pw-cli info 0 >/dev/null 2>&1 && break; sleep 0.05; done
    pw-cli info 0 >/dev/null 2>&1 || { cat "$dir/pipewire.log" >&2; exit 1; }
    wireplumber >"$dir/wireplumber.log" 2>&1 &
    echo $! >>"$dir/pids"
    pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 &
    echo $! >>"$dir/pids"
    # Its socket first: a PulseAudio client that looks before pipewire-pulse
    # has made its folder makes the folder itself, and pipewire-pulse, finding
    # a folder it did not make, then refuses to start.
    for _ in $(seq 200); do [ -S "$dir/run/pulse/native" ] && break; sleep 0.05; done
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
    pactl info >/dev/null 2>&1 || { cat "$dir/pipewire-pulse.log" >&2; exit 1; }
    for sink in "$@"; do
      pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=$sink
        node.description=\"Test $sink\" media.class=Audio/Sink object.linger=true
        audio.position=[FL FR] }" >/dev/null
    done
    # Ready once wireplumber has picked a default sink.
    if [ $# -gt 0 ]; then
      default=""
      for _ in $(seq 200); do
        default=$(pw-metadata 0 default.audio.sink 2>/dev/null || true)
        grep -q "\"$1\"" <<<"$default" && break
        sleep 0.05
      done
      grep -q "\"$1\"" <<<"$default" ||
        { echo "no default sink" >&2; cat "$dir/wireplumber.log" >&2; exit 1; }
    fi
    printf 'XDG_RUNTIME_DIR=%s\nPIPEWIRE_RUNTIME_DIR=%s\nDBUS_SESSION_BUS_ADDRESS=%s\n' \
      "$dir/run" "$dir/run" "$DBUS_SESSION_BUS_ADDRESS" >"$dir/env"
    ;;
  stop)
    [ -f "$dir/pids" ] && kill $(cat "$dir/pids") 2>/dev/null || true
    rm -f "$dir/pids"
    ;;
esac
