#!/usr/bin/env bash
# The screenshot the software centre shows (packaging/screenshot.png): the
# real program under Xvfb, a playlist of a few tracks, the universe drawn
# from loud pink noise, the window's client area grabbed with ffmpeg.
#   tools/take_screenshot.sh KELVARI_BINARY OUT.png
set -euo pipefail
program="$1" out="$2"
source "$(dirname "$0")/../tests/xvfb_session.sh"
for name in "夜曲" "Blue in Green" "春江花月夜" "Clair de lune" "The Rain Song"; do
  ffmpeg -loglevel error -f lavfi -i "anoisesrc=color=pink:amplitude=0.8:duration=240" \
    -ac 2 -ar 44100 "$work/$name.ogg"
  printf '%s.ogg|04:00|%s\r\n' "$name" "$work/$name.ogg" >>"$work/User.kiv"
done
printf '[Picture]\nScene=universe\n' >"$work/Settings.ini"
start_session "$program"
sleep 4 # the picture fills in
ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 757x585 -i "$DISPLAY+$left,$top" \
  -frames:v 1 "$out"
echo "screenshot: $out"
