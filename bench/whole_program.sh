#!/usr/bin/env bash
# Runs the real program under Xvfb while a track plays and prints what the
# whole program costs: its CPU and the X server's as % of one core, the time
# from starting it to its window on screen, and its peak resident memory.
#
#   bash bench/whole_program.sh [BINARY] [SECONDS] [scenes]
#
# With "scenes" as the third argument, the noise is also played with each of
# the other pictures on the panel (chosen by clicking its caption) and in
# random mode. With "levels", a tone tagged with a ReplayGain value is played
# at full volume with levelling off (the mix untouched) and at 50 % with
# levelling by track, twice each, turn about: what the volume and the gain cost.
# With "outputs", the tone is played through SDL's dummy driver, through the
# native PipeWire output and through SDL's PulseAudio driver (both on a
# PipeWire session of the bench's own, with a null sink), twice each, turn
# about; the sound server's CPU (pipewire, its PulseAudio side, the session
# manager) is printed too.
# With "equalizer", the noise is played with the equalizer off and with it on
# (every band set), twice each, turn about: what the equalizer costs. With
# "desktop", the pictures of what the desktop plays (on a PipeWire session of
# its own): idle and silent, idle while another program plays, and a track of
# its own, with the option on and off, twice each.
# With "fullscreen", the tone and the noise are also played with the picture
# full screen (F11), and the noise with each of the other pictures. The screen is 1024x768 unless SCREEN (such as 1920x1080)
# says otherwise.
# BINARY defaults to build/app/kelvari, SECONDS (how long CPU is counted,
# after 3 s of settling) to 30. The X server runs with -noreset, so that it
# is not resetting when the next start of the program connects. Sound goes to SDL's dummy driver unless
# SDL_AUDIODRIVER says otherwise. Start-up is measured over 5 runs with a
# playlist of 1000 entries; the median is printed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$here/build/app/kelvari}"
seconds="${2:-30}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
tracks="${TMPDIR:-/tmp}/kelvari-bench"
mkdir -p "$tracks"
[ -s "$tracks/ten_minutes.mp3" ] || ffmpeg -nostdin -v error -y -f lavfi \
  -i "sine=frequency=440:duration=600:sample_rate=44100" -ac 2 -b:a 128k "$tracks/ten_minutes.mp3"

work=$(mktemp -d)
app_pid="" xvfb_pid=""
trap 'kill $app_pid $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 "${SCREEN:-1024x768}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
xdpyinfo >/dev/null
cp "$program" "$work/kelvari"
title="Kelvari-音乐播放器 v1.0"

cpu_ns() { # pid -> nanoseconds its threads have run so far (the live ones)
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.0f", ns}'
}
now_ms() { date +%s%3N; }

# Start-up: fork to the window mapped, with 1000 entries (the first plays).
line() { printf '%s|10:00|%s\r\n' "$(basename "$1")" "$1"; }
{ for i in $(seq 1000); do line "$tracks/ten_minutes.mp3"; done; } > "$work/User.kiv.1000"
startups=()
for run in 1 2 3 4 5; do
  cp "$work/User.kiv.1000" "$work/User.kiv"
  t0=$(now_ms)
  QT_QPA_PLATFORM=xcb "$work/kelvari" >"$work/app.log" 2>&1 &
  app_pid=$!
  until xwininfo -name "$title" 2>/dev/null | grep -q IsViewable; do
    [ -d "/proc/$app_pid" ] && ! grep -q '^State:.*Z' "/proc/$app_pid/status" ||
      { echo "the program ended"; cat "$work/app.log"; exit 1; }
    [ $(( $(now_ms) - t0 )) -lt 30000 ] || { echo "no window after 30 s"; exit 1; }
    sleep 0.005
  done
  startups+=($(( $(now_ms) - t0 )))
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "start-up to window shown, 1000 entries: median $(median "${startups[@]}") ms (runs: ${startups[*]})"

# Playing one track, the panel as the program leaves it (the sea): first a
# pure tone, whose wave stays near the middle, then loud pink noise, whose
# wave and trails cover much of the panel.
[ -s "$tracks/ten_minutes_noise.mp3" ] || ffmpeg -nostdin -v error -y -f lavfi \
  -i "anoisesrc=duration=600:color=pink:sample_rate=44100:amplitude=0.5" -ac 2 -b:a 128k \
  "$tracks/ten_minutes_noise.mp3"
full_screen_shown() { # size: whether a viewable window of the player has it
  local w info
  for w in $(xdotool search --onlyvisible --name "$title" 2>/dev/null); do
    info=$(xwininfo -id "$w") || continue
    [[ "$info" == *"Map State: IsViewable"* && "$info" == *"-geometry ${1}+0+0"* ]] && return 0
  done
  return 1
}
playing() { # track ("" for none) label [caption's x in the window]; $settings: Settings.ini's text
  if [ -n "$1" ]; then line "$1" > "$work/User.kiv"; else : > "$work/User.kiv"; fi
  rm -f "$work/Settings.ini"
  [ -z "${settings:-}" ] || printf '%s\n' "$settings" > "$work/Settings.ini"
  env "${audio[@]}" QT_QPA_PLATFORM=xcb "$work/kelvari" >"$work/app.log" 2>&1 &
  app_pid=$!
  until xwininfo -name "$title" >/dev/null 2>&1; do sleep 0.05; done
  local window
  window=$(xdotool search --name "$title" | head -n 1)
  # A caption's x first (the scene it names is chosen), then "full": F11.
  [ -z "${3:-}" ] || [ "${3:-}" = full ] ||
    xdotool mousemove --window "$window" "$3" 11 click 1
  if [ "${3:-}" = full ] || [ "${4:-}" = full ]; then
    # No window manager: the window is given the keyboard, then F11 is typed.
    xdotool windowfocus --sync "$window" key F11
    # Shown once a window of the screen's whole size is mapped (the tree
    # lists unmapped windows too).
    local size=${SCREEN:-1024x768}
    local waited=0
    until full_screen_shown "$size"; do
      sleep 0.05
      waited=$((waited + 1))
      [ "$waited" -lt 400 ] || { echo "no full-screen window after 20 s"; exit 1; }
    done
  fi
  sleep 3
  local a0 x0 s0 t0 a1 x1 s1 t1
  a0=$(cpu_ns "$app_pid") x0=$(cpu_ns "$xvfb_pid") s0=$(server_cpu_ns) t0=$(now_ms)
  sleep "$seconds"
  a1=$(cpu_ns "$app_pid") x1=$(cpu_ns "$xvfb_pid") s1=$(server_cpu_ns) t1=$(now_ms)
  awk -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v s=$((s1 - s0)) -v ms=$((t1 - t0)) -v what="$2" \
    -v server="${sound_session:+yes}" 'BEGIN {
    printf "playing %s, over %.1f s: program %.2f %% of one core, X server %.2f %%", what,
           ms / 1000, a / 1e4 / ms, x / 1e4 / ms
    if (server != "") printf ", sound server %.2f %%", s / 1e4 / ms
    printf "\n" }'
  echo "peak resident memory while playing: $(awk '/VmHWM/ {print $2, $3}' "/proc/$app_pid/status")"
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
}
audio=() sound_session=""
server_cpu_ns() { # the sound session's processes, when there is one
  [ -n "$sound_session" ] || { echo 0; return; }
  local total=0 pid
  for pid in $(cat "$sound_session/pids"); do total=$((total + $(cpu_ns "$pid" || echo 0))); done
  echo "$total"
}
if [ "${3:-}" = outputs ]; then
  sound_session="$work/sound"
  trap 'kill $app_pid $xvfb_pid 2>/dev/null || true; bash "$here/tests/pipewire_session.sh" stop "$sound_session"; rm -rf "$work"' EXIT
  bash "$here/tests/pipewire_session.sh" start "$sound_session" null_sink
  runtime="$(sed -n 's/^PIPEWIRE_RUNTIME_DIR=//p' "$sound_session/env")"
  for round in 1 2; do
    audio=(SDL_AUDIODRIVER=dummy)
    playing "$tracks/ten_minutes.mp3" "a tone, SDL's dummy driver"
    audio=(-u SDL_AUDIODRIVER PIPEWIRE_RUNTIME_DIR="$runtime")
    playing "$tracks/ten_minutes.mp3" "a tone, the native PipeWire output"
    audio=(SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$runtime/pulse/native")
    playing "$tracks/ten_minutes.mp3" "a tone, SDL through PulseAudio"
  done
  exit 0
fi
if [ "${3:-}" = desktop ]; then
  # The pictures of what the desktop plays, on a PipeWire session of its own
  # with the native output: the option on while nothing plays anywhere, on
  # and off while another program plays pink noise, and on and off while the
  # player plays the same noise itself. The sound server's CPU is counted.
  sound_session="$work/sound"
  other_pid=""
  trap 'kill $other_pid $app_pid $xvfb_pid 2>/dev/null || true; bash "$here/tests/pipewire_session.sh" stop "$sound_session"; rm -rf "$work"' EXIT
  bash "$here/tests/pipewire_session.sh" start "$sound_session" null_sink
  runtime="$(sed -n 's/^PIPEWIRE_RUNTIME_DIR=//p' "$sound_session/env")"
  audio=(-u SDL_AUDIODRIVER PIPEWIRE_RUNTIME_DIR="$runtime")
  on=$'[Picture]\nDesktopSound=true' off=""
  elsewhere() { # starts or (with "stop") ends another program playing the noise
    if [ "${1:-}" = stop ]; then kill $other_pid 2>/dev/null || true; wait $other_pid 2>/dev/null || true; other_pid=""; return; fi
    ffmpeg -nostdin -v quiet -i "$tracks/ten_minutes_noise.mp3" -f s16le -ac 2 -ar 44100 - 2>/dev/null |
      PIPEWIRE_RUNTIME_DIR="$runtime" pw-cat --playback --format s16 --rate 44100 --channels 2 - &
    other_pid=$!
  }
  for round in 1 2; do
    settings="$on" playing "" "nothing, the option on, nothing playing anywhere"
    elsewhere
    settings="$off" playing "" "nothing, the option off, another program playing pink noise"
    settings="$on" playing "" "nothing, the option on, another program playing pink noise"
    elsewhere stop
    settings="$off" playing "$tracks/ten_minutes_noise.mp3" "pink noise, the option off"
    settings="$on" playing "$tracks/ten_minutes_noise.mp3" "pink noise, the option on"
  done
  exit 0
fi
playing "$tracks/ten_minutes.mp3" "a tone"
playing "$tracks/ten_minutes_noise.mp3" "pink noise"
if [ "${3:-}" = scenes ]; then
  # Loud pink noise, as music keeps the pictures busy: a tone leaves the
  # spectrum pictures nearly still.
  for scene in "ring 105" "universe 179" "music space 263" "colour rhythm 347" "random mode 432"; do
    playing "$tracks/ten_minutes_noise.mp3" "pink noise, the ${scene% *}" "${scene##* }"
  done
fi
if [ "${3:-}" = fullscreen ]; then
  playing "$tracks/ten_minutes.mp3" "a tone, full screen ${SCREEN:-1024x768}" full
  playing "$tracks/ten_minutes_noise.mp3" "pink noise, full screen ${SCREEN:-1024x768}" full
  for scene in "ring 105" "universe 179" "music space 263" "colour rhythm 347"; do
    playing "$tracks/ten_minutes_noise.mp3" \
      "pink noise, the ${scene% *}, full screen ${SCREEN:-1024x768}" "${scene##* }" full
  done
fi
if [ "${3:-}" = equalizer ]; then
  for round in 1 2; do
    settings="" playing "$tracks/ten_minutes_noise.mp3" "pink noise, the equalizer off"
    settings=$'[Equalizer]\nEnabled=true\nPreamp=-2\nBands="6,-4,3,-2,5,-6,2,4,-3,1"' \
      playing "$tracks/ten_minutes_noise.mp3" "pink noise, the equalizer on, every band set"
  done
fi
if [ "${3:-}" = levels ]; then
  [ -s "$tracks/ten_minutes_gain.mp3" ] || ffmpeg -nostdin -v error -y -i "$tracks/ten_minutes.mp3" \
    -c copy -metadata REPLAYGAIN_TRACK_GAIN="-4.5 dB" "$tracks/ten_minutes_gain.mp3"
  for round in 1 2; do
    settings="" playing "$tracks/ten_minutes_gain.mp3" "a tagged tone, volume 100 %, levelling off"
    settings=$'[Playback]\nVolume=50\nReplayGain=track' \
      playing "$tracks/ten_minutes_gain.mp3" "a tagged tone, volume 50 %, levelling by track"
  done
fi
