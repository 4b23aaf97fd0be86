#!/usr/bin/env bash
# Starts the real program in a real X server (Xvfb), checks the window's size
# and a screenshot of it.
#   e2e_window.sh KELVARI_BINARY SCREEN_PROBE OUT_DIR
set -euo pipefail
program="$1" probe="$2" out="$3"
mkdir -p "$out"
source "$(dirname "$0")/xvfb_session.sh"
start_session "$program"

width=$(awk '/^ *Width:/ {print $2}' <<<"$window_info")
height=$(awk '/^ *Height:/ {print $2}' <<<"$window_info")
echo "window ${width}x${height} at $left,$top"
[ "$width" = 757 ] && [ "$height" = 585 ] || { echo "wrong client size"; exit 1; }

QT_QPA_PLATFORM=xcb "$probe" "$out/window.png" "$left" "$top"
kill -0 "$app_pid" || { echo "the program died"; cat "$work/app.log"; exit 1; }
echo "screenshot: $out/window.png"
