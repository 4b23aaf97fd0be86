#!/usr/bin/env bash
# The real program on one of the sound set-ups people run (sound_setups.sh),
# on X11 without a window manager (Xvfb) or on Wayland (weston's headless
# back end), started the way a person starts it (no driver named): its first
# track plays at once. Recorded first, judged after: the moments each sound
# began at the sink, and the program's position read through MPRIS, each
# reading timed. It passes when the sound reaches the sink within 2 s of the
# start (or of the link), the position advances with the sound, and no
# message box appears.
#   e2e_sound_setups.sh SETUP DISPLAY PROGRAM SOUND_CLOCK HEARD_CLICKS
# SETUP: pipewire, pipewire-late-start (WirePlumber held 3 s at the start),
# pipewire-late-play (held 3 s at a Play after the output has rested),
# pulseaudio, pulse-pipewire or alsa. DISPLAY: x11 or wayland.
set -euo pipefail
setup="$1" display="$2" program="$3" sound_clock="$4" heard_clicks="$5"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/xvfb_session.sh"
source "$here/sound_setups.sh"
trap 'kill $app_pid $xvfb_pid 2>/dev/null || true; setup_stop; rm -rf "$work"' EXIT
fail() { echo "FAIL ($setup, $display): $*"; tail -n 20 "$work/app.log" 2>/dev/null; exit 1; }

# On Wayland: weston alone, no X server beside it, the program native on it.
if [ "$display" = wayland ]; then
  start_session() { # program
    weston --backend=headless-backend.so --socket=wayland-kelvari --no-config \
      >"$work/weston.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/wayland-kelvari" ] && break; sleep 0.05; done
    [ -S "$XDG_RUNTIME_DIR/wayland-kelvari" ] || { cat "$work/weston.log"; fail "weston did not start"; }
    cp "$1" "$work/kelvari"
    env -u DISPLAY -u SDL_AUDIODRIVER WAYLAND_DISPLAY=wayland-kelvari QT_QPA_PLATFORM=wayland \
      XDG_SESSION_TYPE=wayland "$work/kelvari" >"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 200); do
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.mpris.MediaPlayer2.kelvari 2>/dev/null |
        grep true >/dev/null && return 0
      sleep 0.05
    done
    fail "the program did not start on Wayland"
  }
fi

kind="$setup"
case "$setup" in pipewire-late-*) kind=pipewire ;; esac
setup_start "$kind" "$work/sound"
# The session's own WirePlumber: the third process its script started.
wp=""
[ "$kind" = pipewire ] && wp=$(awk 'NR == 3' "$work/sound/pw/pids")

sox -D -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 20 sine 440 vol 0.5
printf 'tone.wav|00:20|%s\r\n' "$work/tone.wav" >"$work/User.kiv"

now() { "$sound_clock" now; }
mpris() { # METHOD
  dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.kelvari /org/mpris/MediaPlayer2 \
    "org.mpris.MediaPlayer2.Player.$1" >/dev/null
}
# One line a reading: the moment, and the position in microseconds.
read_positions() { # SECONDS
  local until=$(($(now) + $1 * 1000000000))
  while [ "$(now)" -lt "$until" ]; do
    local t p
    t=$(now)
    p=$(dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.kelvari \
      /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get \
      string:org.mpris.MediaPlayer2.Player string:Position 2>/dev/null |
      awk '/int64/ {print $3}') || true
    [ -n "$p" ] && echo "$t $p" >>"$work/positions.txt"
    sleep 0.2
  done
}

: >"$work/positions.txt"
sdl_driver="" # as a person starts it: the player chooses its output
case "$setup" in
  pipewire-late-start)
    kill -STOP "$wp"
    record_start 12 nowait
    start=$(now)
    start_session "$program"
    sleep 3
    from=$(now)
    kill -CONT "$wp"
    read_positions 6
    ;;
  pipewire-late-play)
    record_start 20
    start_session "$program"
    sleep 2
    mpris Pause
    # The output rests once nothing has played for two seconds: the
    # player's stream leaves the server.
    for _ in $(seq 100); do
      prints 'node.name = "kelvari"' pw-cli ls Node || break
      sleep 0.1
    done
    prints 'node.name = "kelvari"' pw-cli ls Node && fail "the output never rested"
    kill -STOP "$wp"
    start=$(now)
    mpris Play
    sleep 3
    from=$(now)
    kill -CONT "$wp"
    read_positions 6
    ;;
  *)
    record_start 9
    start=$(now)
    start_session "$program"
    from=$start
    read_positions 6
    ;;
esac
kill -0 "$app_pid" 2>/dev/null || fail "the program died"
if [ "$display" = x11 ]; then
  # A message box is a window of the program's own title, beside the main one.
  boxes=$(xwininfo -root -tree | grep -c '"Kelvari-音乐播放器"' || true)
else
  # Weston lists no windows to a client. The boxes of a failed start or a
  # lost device come with a player that stopped or paused: it plays on.
  status=$(dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.kelvari \
    /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get \
    string:org.mpris.MediaPlayer2.Player string:PlaybackStatus | awk -F'"' '/string/ {print $2}')
  boxes=0
  [ "$status" = Playing ] || boxes=1
fi
record_onsets onsets
echo "$setup ($display): sound began at (ms from the start):" $(for t in $onsets; do echo $(((t - start) / 1000000)); done)
[ "$boxes" -eq 0 ] || fail "a message box appeared"
[ "$kind" != pulseaudio ] && [ "$setup" != pulse-pipewire ] ||
  prints 'application.name = "Kelvari"' pactl list sink-inputs || fail "not on PulseAudio"

# The sound began at the sink within 2 s of `from` (the start, or the link):
# the first onset after the last sound before `start` (the track's first
# moments, at a Play after a rest).
first=""
for t in $onsets; do
  if [ "$t" -ge $((start - 200000000)) ]; then first=$t; break; fi
done
[ -n "$first" ] || fail "no sound reached the sink"
delay_ms=$(((first - from) / 1000000))
echo "$setup ($display): the sound reached the sink ${delay_ms} ms after $([ "$from" = "$start" ] && echo the start || echo the link)"
[ "$delay_ms" -le 2000 ] || fail "the sound came ${delay_ms} ms late"
[ "$first" -ge $((start - 200000000)) ] || fail "sound before the start"

# The position advances with the sound: from half a second after it began,
# as fast as the clock, and it did not run ahead while nothing was heard.
awk -v first="$first" -v setup="$setup" '
  $1 < first - 300e6 && $2 > 300000 { early = early " " $2 / 1e6 }
  $1 >= first + 500e6 { if (t0 == "") { t0 = $1; p0 = $2 } t1 = $1; p1 = $2 }
  END {
    if (early != "") { print "the position ran while nothing was heard:" early; exit 1 }
    if (t0 == "" || t1 - t0 < 2e9) { print "too few readings of the position"; exit 1 }
    rate = (p1 - p0) * 1000 / (t1 - t0)
    printf "%s: the position went %.2f s in %.2f s\n", setup, (p1 - p0) / 1e6, (t1 - t0) / 1e9
    if (rate < 0.9 || rate > 1.1) { print "the position does not advance with the sound"; exit 1 }
  }' "$work/positions.txt" || fail "position"
echo "PASS ($setup, $display)"
