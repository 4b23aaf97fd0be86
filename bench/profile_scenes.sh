#!/usr/bin/env bash
# Where the whole program's time goes while it plays pink noise, scene by
# scene: perf samples (the CPU clock, as on a machine without hardware
# counters) of the real program and of its display server, printed as the
# heaviest symbols of each. For finding what to make lighter; the figures to
# compare against another player come from whole_program.sh and the peers.
#
#   bash bench/profile_scenes.sh [BINARY] [SECONDS] [x11|wayland] [SCENE...]
#
# BINARY defaults to build/app/kelvari, SECONDS (sampled, after 3 s of
# settling) to 15, the display to x11 (Xvfb; wayland: weston's headless back
# end with its CPU renderer), the scenes to all five (sea ring universe space
# rhythm). Needs perf (linux-perf). Sound goes to SDL's dummy driver.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$here/build/app/kelvari}"
seconds="${2:-15}"
kind="${3:-x11}"
shift $(($# < 3 ? $# : 3))
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(sea ring universe space rhythm)
command -v perf >/dev/null || { echo "needs perf (apt-get install linux-perf)"; exit 1; }
export SDL_AUDIODRIVER=dummy
tracks="${TMPDIR:-/tmp}/kelvari-bench"
mkdir -p "$tracks"
[ -s "$tracks/pink_noise.mp3" ] || ffmpeg -nostdin -v error -y -f lavfi \
  -i "anoisesrc=color=pink:duration=600:sample_rate=44100:amplitude=0.5" -ac 2 -b:a 128k \
  "$tracks/pink_noise.mp3"

work=$(mktemp -d)
server_pid="" app_pid=""
trap 'kill $app_pid $server_pid 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
[ -z "${KEEP:-}" ] || echo "perf data kept in $work"
if [ "$kind" = wayland ]; then
  mkdir -m 700 "$work/runtime"
  XDG_RUNTIME_DIR="$work/runtime" weston --backend=headless-backend.so --use-pixman --no-config \
    --socket=wayland-bench --width=1280 --height=900 --idle-time=0 >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do [ -S "$work/runtime/wayland-bench" ] && break; sleep 0.1; done
  export XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=wayland-bench QT_QPA_PLATFORM=wayland
  unset DISPLAY
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb
fi

for scene in "${scenes[@]}"; do
  run="$work/$scene"
  mkdir -p "$run"
  cp "$program" "$run/kelvari"
  printf 'pink_noise.mp3|10:00|%s\r\n' "$tracks/pink_noise.mp3" >"$run/User.kiv"
  printf '[Picture]\nScene=%s\n' "$scene" >"$run/Settings.ini"
  "$run/kelvari" >"$run/app.log" 2>&1 &
  app_pid=$!
  sleep 3
  perf record -q -e cpu-clock -F 997 -o "$run/app.data" -p "$app_pid" -- sleep "$seconds" \
    >/dev/null 2>&1 &
  perf_app=$!
  perf record -q -e cpu-clock -F 997 -o "$run/server.data" -p "$server_pid" -- sleep "$seconds" \
    >/dev/null 2>&1
  wait "$perf_app" || true
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  for who in app server; do
    samples=$(perf report -i "$run/$who.data" --stdio --sort dso 2>/dev/null |
      sed -n 's/^# Samples: \([0-9]*\).*/\1/p' | head -1)
    # Samples at 997 Hz over the seconds sampled: the share of one core.
    echo "== $scene, $who: ${samples:-0} samples, $(awk -v s="${samples:-0}" -v t="$seconds" \
      'BEGIN {printf "%.2f", s / 997 / t * 100}') % of one core"
    perf report -i "$run/$who.data" --stdio --sort dso,symbol --percent-limit 0.7 2>/dev/null |
      grep -E '^ +[0-9]' | head -n 40 || true
  done
done
