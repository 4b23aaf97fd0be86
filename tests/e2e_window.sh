#!/usr/bin/env bash
# Starts the real program in a real X server (Xvfb), checks the window's size
# and a screenshot of it, then closes it.
#   e2e_window.sh KELVARI_BINARY SCREEN_PROBE OUT_DIR
set -euo pipefail
program="$1" probe="$2" out="$3"
mkdir -p "$out"
work=$(mktemp -d)
app_pid="" xvfb_pid=""
trap 'kill $app_pid $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
xdpyinfo >/dev/null || { echo "no X server on $DISPLAY"; exit 1; }

# The program runs from a copy, so it finds no playlist beside it.
cp "$program" "$work/kelvari"
SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb "$work/kelvari" >"$work/app.log" 2>&1 &
app_pid=$!

title="Kelvari-音乐播放器 v1.0"
info=""
for _ in $(seq 300); do
  info=$(xwininfo -name "$title" 2>/dev/null) && break
  sleep 0.1
done
[ -n "$info" ] || { echo "no window titled $title"; cat "$work/app.log"; exit 1; }
sleep 0.5 # let it paint
width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
echo "window ${width}x${height} at $left,$top"
[ "$width" = 757 ] && [ "$height" = 585 ] || { echo "wrong client size"; exit 1; }

QT_QPA_PLATFORM=xcb "$probe" "$out/window.png" "$left" "$top"
kill -0 "$app_pid" || { echo "the program died"; cat "$work/app.log"; exit 1; }
echo "screenshot: $out/window.png"
