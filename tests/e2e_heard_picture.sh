#!/usr/bin/env bash
# The real program on a PipeWire session of the test's own, under Xvfb: its
# stream appears with the player's name, its sound reaches the default sink,
# and the picture shows each tone burst when the sink plays it. Recorded
# first, judged after: the server times each burst as it passes the sink,
# while the sea's level is read back from the panel, each look timed.
# With "desktop", the player itself plays nothing: another program plays the
# bursts and the picture shows what the desktop plays.
#   e2e_heard_picture.sh KELVARI_BINARY SCREEN_PROBE HEARD_CLICKS OUT_DIR [desktop]
set -euo pipefail
program="$1" probe="$2" heard_clicks="$3" out="$4" mode="${5:-}"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
source "$here/xvfb_session.sh"
trap 'kill $app_pid $xvfb_pid 2>/dev/null || true; bash "$here/pipewire_session.sh" stop "$work/pw"; rm -rf "$work"' EXIT
bash "$here/pipewire_session.sh" start "$work/pw" sink_a
# Only what reaches the sound server: the X server and the rest of the
# program's desktop stay as they are.
export PIPEWIRE_RUNTIME_DIR="$(sed -n 's/^PIPEWIRE_RUNTIME_DIR=//p' "$work/pw/env")"

# A burst of tone every 1.5 s, silence between.
sox -D -n -r 44100 -c 2 -b 16 "$work/burst.wav" synth 0.3 sine 440 vol 0.9 pad 1.2 0
sox -D "$work/burst.wav" "$work/bursts.wav" repeat 19
if [ "$mode" = desktop ]; then
  : >"$work/User.kiv"
  printf '[Picture]\nDesktopSound=true\n' >"$work/Settings.ini"
else
  printf 'bursts.wav|00:30|%s\r\n' "$work/bursts.wav" >"$work/User.kiv"
fi
sdl_driver="" # the native output, on the session above
start_session "$program"
if [ "$mode" = desktop ]; then
  pw-play "$work/bursts.wav" &
  other_pid=$!
  trap 'kill $other_pid $app_pid $xvfb_pid 2>/dev/null || true; bash "$here/pipewire_session.sh" stop "$work/pw"; rm -rf "$work"' EXIT
fi

nodes=""
for _ in $(seq 100); do
  nodes=$(pw-cli ls Node 2>/dev/null || true)
  grep -q 'application.name = "Kelvari"' <<<"$nodes" && break
  sleep 0.1
done
grep -q 'application.name = "Kelvari"' <<<"$nodes" ||
  { echo "no stream of the player's on the server"; cat "$work/app.log"; exit 1; }

"$heard_clicks" sink_a 8 >"$out/heard.txt" &
heard_pid=$!
QT_QPA_PLATFORM=xcb "$probe" watch "$left" "$top" 8 >"$out/looks.txt"
wait "$heard_pid" || { echo "nothing recorded from the sink"; exit 1; }
kill -0 "$app_pid" || { echo "the program died"; cat "$work/app.log"; exit 1; }

# Each burst heard, against the first look from 30 ms before it in which the
# level drawn has risen clearly (a twentieth of its whole range) above where
# it stood 40 ms before it. The sea then grows over several frames: the step
# up, not the height, marks the frame that first shows the burst.
# What the desktop plays reaches the player a graph cycle after it passed the
# sink (the monitor gives each cycle in the next one: 1024 frames at 48 kHz,
# the server's default, 21.3 ms), and a picture of it ends at the newest
# frame come rather than starting at the one heard (its 512 frames, 11.6 ms):
# it may be that much later.
extra=0
[ "$mode" = desktop ] && extra=33
awk -v extra="$extra" '
  FNR == NR { heard[++h] = $1; next }
  { t[++n] = $1; v[n] = $2; if (n == 1 || $2 < lo) lo = $2; if (n == 1 || $2 > hi) hi = $2 }
  END {
    if (h < 3) { print "only " h " bursts heard"; exit 1 }
    step = (hi - lo) / 20
    printf "level drawn: %d to %d; %d looks\n", lo, hi, n
    for (i = 1; i <= h; ++i) {
      base = ""; shown = ""
      for (j = 1; j <= n; ++j) {
        if (t[j] <= heard[i] - 40e6) base = v[j]
        else if (base != "" && t[j] >= heard[i] - 30e6 && v[j] > base + step) { shown = t[j]; break }
      }
      if (shown == "") continue
      e = (shown - heard[i]) / 1e6
      printf "burst %d: first drawn %+.1f ms from when it was heard\n", i, e
      off[++m] = e
      if (e < -20 || e > 60 + extra) ++far
    }
    if (m < 3) { print "the picture showed only " m " bursts"; exit 1 }
    # The middle burst, and at most one frame drawn late by a busy machine.
    for (i = 2; i <= m; ++i)
      for (j = i; j > 1 && off[j - 1] > off[j]; --j) { x = off[j]; off[j] = off[j - 1]; off[j - 1] = x }
    middle = m % 2 ? off[(m + 1) / 2] : (off[m / 2] + off[m / 2 + 1]) / 2
    printf "median %+.1f ms over %d bursts, %d more than 20 ms early or %d ms late\n", middle, m, far, 60 + extra
    if (far > 1 || middle < -15 || middle > 40 + extra) { print "the picture is not with the sound"; exit 1 }
  }' "$out/heard.txt" "$out/looks.txt"
