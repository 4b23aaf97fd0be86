# Sourced by the end-to-end sound tests: the sound set-ups people run, each
# started here in a folder of the test's own, touching nothing of the
# machine's:
#   pipewire        PipeWire, WirePlumber and pipewire-pulse (pipewire_session.sh)
#   pulseaudio      PulseAudio alone, with a null sink, no PipeWire
#   pulse-pipewire  PulseAudio as the sound server, and a PipeWire daemon
#                   beside it with no sink (as where PipeWire runs only for
#                   screen sharing)
#   alsa            no sound server: ALSA's null device, named in a private
#                   asoundrc, behind a pipe to a listener that takes the
#                   frames at a device's pace
# setup_start KIND DIR starts one and exports what reaches it; every set-up
# has a session bus and a sink named sink_a. record_start SECONDS records
# the sink's output, and record_onsets VARIABLE, once that is done, gives
# the moment (CLOCK_MONOTONIC, ns) each sound began there. setup_stop ends it.
# Needs: $sound_clock and $heard_clicks (the tests' tools).
setup_pids=()

start_bus() {
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$1/bus" 4>>"$1/bus.pid"
  export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$1/bus")"
}

start_pulseaudio() {
  local dir="$1"
  mkdir -p "$dir/run/pulse" "$dir/pulse-home"
  cat >"$dir/default.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/run/pulse/native
load-module module-null-sink sink_name=sink_a sink_properties=device.description=Test_sink_a
set-default-sink sink_a
EOF
  # As root PulseAudio warns, and plays on.
  HOME="$dir/pulse-home" pulseaudio -n -F "$dir/default.pa" --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --disallow-exit >"$dir/pulseaudio.log" 2>&1 &
  setup_pids+=($!)
  export PULSE_SERVER="unix:$dir/run/pulse/native"
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  pactl info >/dev/null 2>&1 || { cat "$dir/pulseaudio.log"; echo "PulseAudio did not start"; exit 1; }
  # A null sink renders its first block at its longest latency, two
  # seconds, at once, and runs that far ahead of the clock from then on: a
  # stream that comes meanwhile is heard only after it. A sound card plays
  # within its own small latency. Silence played at a small latency from
  # the start, and a wait for that first block to pass, make the null sink
  # keep the pace of a card.
  pacat --raw --latency-msec=10 --client-name=keep-awake </dev/zero >/dev/null 2>&1 &
  setup_pids+=($!)
  for _ in $(seq 100); do
    local ahead
    ahead=$(pactl list sinks | awk '/^\s*Latency:/ && !seen {print $2; seen = 1}')
    [ -n "$ahead" ] && [ "$ahead" -lt 100000 ] && break
    sleep 0.05
  done
}

setup_start() { # KIND DIR
  setup_kind="$1" setup_dir="$2"
  local dir="$2"
  mkdir -p "$dir/run" "$dir/home"
  chmod 700 "$dir/run"
  printf 'autospawn = no\n' >"$dir/client.conf"
  export PULSE_CLIENTCONFIG="$dir/client.conf" XDG_RUNTIME_DIR="$dir/run"
  export PIPEWIRE_RUNTIME_DIR="$dir/run" HOME="$dir/home"
  unset PIPEWIRE_REMOTE PULSE_SERVER SDL_AUDIODRIVER
  case "$setup_kind" in
    pipewire)
      bash "$here/pipewire_session.sh" start "$dir/pw" sink_a
      set -a; source "$dir/pw/env"; set +a
      ;;
    pulseaudio)
      start_bus "$dir"
      start_pulseaudio "$dir"
      ;;
    pulse-pipewire)
      start_bus "$dir"
      # The daemon alone: no session manager, no sink, no PulseAudio side.
      pipewire >"$dir/pipewire.log" 2>&1 &
      setup_pids+=($!)
      for _ in $(seq 100); do pw-cli info 0 >/dev/null 2>&1 && break; sleep 0.05; done
      pw-cli info 0 >/dev/null 2>&1 || { cat "$dir/pipewire.log"; echo "no PipeWire"; exit 1; }
      start_pulseaudio "$dir"
      ;;
    alsa)
      start_bus "$dir"
      export PULSE_SERVER="unix:$dir/run/no-server"
      cat >"$dir/home/.asoundrc" <<EOF
pcm.!default {
  type file
  slave.pcm "null"
  file "|$sound_clock onset --pace >>$dir/onsets.txt"
  format "raw"
}
EOF
      ;;
    *) echo "no such set-up: $setup_kind"; exit 2 ;;
  esac
}

record_start() { # SECONDS [nowait]: nowait when the recorder cannot be linked yet
  : >"$setup_dir/onsets.txt"
  case "$setup_kind" in
    pipewire)
      "$heard_clicks" sink_a "$1" >"$setup_dir/onsets.txt" &
      record_pid=$!
      [ -n "${2:-}" ] || wait_until probe_linked
      ;;
    pulseaudio | pulse-pipewire)
      timeout -s INT "$1" parec -d sink_a.monitor --raw --format=s16le --rate=44100 --channels=2 \
        --latency-msec=20 | "$sound_clock" onset >"$setup_dir/onsets.txt" &
      record_pid=$!
      wait_until pactl list short source-outputs
      ;;
    alsa) record_pid="" ;; # the program's own device is the listener
  esac
}

probe_linked() { prints '^sink-probe:input_FL' pw-link -l && echo linked; }

# Whether a command's output holds a line matching PATTERN. Read whole first:
# a grep -q that stops early breaks the command's pipe, and under pipefail a
# match then reads as none.
prints() { # PATTERN COMMAND...
  local text
  text=$("${@:2}" 2>/dev/null) || true
  grep -q -- "$1" <<<"$text"
}

# Polls a command, quietly, until it succeeds and prints something (5 s at most).
wait_until() {
  for _ in $(seq 100); do [ -n "$("$@" 2>/dev/null)" ] && return 0; sleep 0.05; done
  echo "not ready: $*"
  return 1
}

record_onsets() { # VARIABLE: set to the moments; run in the test's own shell, not in $(...)
  [ -z "$record_pid" ] || wait "$record_pid" || true
  printf -v "$1" '%s ' $(cat "$setup_dir/onsets.txt")
}

setup_stop() {
  kill "${setup_pids[@]}" 2>/dev/null || true
  [ -f "$setup_dir/bus.pid" ] && kill $(cat "$setup_dir/bus.pid") 2>/dev/null || true
  [ "$setup_kind" = pipewire ] && bash "$here/pipewire_session.sh" stop "$setup_dir/pw"
  return 0
}
