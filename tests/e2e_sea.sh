#!/usr/bin/env bash
# The real program under Xvfb with a tone in its playlist: it starts playing
# by itself and the panel shows the sea's wave and the logo.
#   e2e_sea.sh KELVARI_BINARY SCREEN_PROBE FIXTURE_DIR OUT_DIR
set -euo pipefail
program="$1" probe="$2" fixtures="$3" out="$4"
mkdir -p "$out"
source "$(dirname "$0")/xvfb_session.sh"
cp "$fixtures/tone10.wav" "$work/tone.wav"
printf 'tone.wav|00:10|%s\r\n' "$work/tone.wav" >"$work/User.kiv"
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
