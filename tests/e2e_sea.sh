#!/usr/bin/env bash
# The real program under Xvfb with a tone in its playlist: it starts playing
# by itself and the panel shows the sea's wave and the logo.
#   e2e_sea.sh KELVARI_BINARY SCREEN_PROBE FIXTURE_DIR OUT_DIR
set -euo pipefail
program="$1" probe="$2" fixtures="$3" out="$4"
mkdir -p "$out"
source "$(dirname "$0")/xvfb_session.sh"
# Long enough to be playing still when the full-screen checks end, however slow the machine.
sox -D -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 120 sine 440 vol 0.5
printf 'tone.wav|02:00|%s\r\n' "$work/tone.wav" >"$work/User.kiv"
start_session "$program"

# Wait until the centre line of the panel is lit, then record and judge.
centre() { QT_QPA_PLATFORM=xcb "$probe" pixel $((left + 100)) $((top + 24 + 256)); }
for _ in $(seq 100); do
  [ "$(centre)" != "0 0 0" ] && break
  sleep 0.1
done
QT_QPA_PLATFORM=xcb "$probe" sea "$out/sea.png" "$left" "$top" ||
  { echo "no sea on the panel: see $out/sea.png"; cat "$work/app.log"; exit 1; }
kill -0 "$app_pid" || { echo "the program died"; cat "$work/app.log"; exit 1; }
echo "screenshot: $out/sea.png"

# Full screen: a window of the screen's size, the wave across its middle.
window=$(xdotool search --name "Kelvari-音乐播放器 v1.0" | head -n 1)
xdotool windowfocus --sync "$window" key F11
size=$(xdpyinfo | awk '/dimensions:/ {print $2}')
full=""
for _ in $(seq 200); do
  full=$(xwininfo -root -tree | awk -v s=" ${size}+0+0" 'index($0, s) {print $1; exit}')
  [ -n "$full" ] && xwininfo -id "$full" | grep -q IsViewable && break
  sleep 0.1
done
[ -n "$full" ] || { echo "no full-screen window"; exit 1; }
# Judged from the screenshot taken once the middle of the screen is lit.
for _ in $(seq 100); do
  [ "$(QT_QPA_PLATFORM=xcb "$probe" pixel $((${size%x*} / 2)) $((${size#*x} / 2)))" != "0 0 0" ] && break
  sleep 0.1
done
QT_QPA_PLATFORM=xcb "$probe" fullsea "$out/full_screen.png" ||
  { echo "no sea full screen: see $out/full_screen.png"; cat "$work/app.log"; exit 1; }
xdotool key Escape
for _ in $(seq 200); do
  xwininfo -id "$full" | grep -q IsViewable || break
  sleep 0.1
done
QT_QPA_PLATFORM=xcb "$probe" sea "$out/sea_after.png" "$left" "$top" ||
  { echo "no sea on the panel after full screen: see $out/sea_after.png"; exit 1; }
kill -0 "$app_pid" || { echo "the program died"; cat "$work/app.log"; exit 1; }
echo "screenshot: $out/full_screen.png"
