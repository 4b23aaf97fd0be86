#!/usr/bin/env bash
# The real program playing a track from a share that stops answering (a
# small FUSE file system whose reads hang about two seconds into the track,
# deaf to signals as a hard-mounted share is): it answers Next over D-Bus at
# once, plays the next track, and a quit then ends it within 2 s, the
# playlist file as it was. Judged from outside: the replies' times, MPRIS's
# word of what plays, and the process's own state.
#   e2e_stalled_share.sh KELVARI_BINARY STALLING_FS FIXTURE_DIR
set -euo pipefail
program="$1" stalling_fs="$2" fixtures="$3"
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  [ -n "${fs_pid:-}" ] && kill -TERM "$fs_pid" 2>/dev/null || true
  umount -l "$work/share" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
wait_for() { for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done; return 1; }

mkdir "$work/share" "$work/player"
"$stalling_fs" "$fixtures/tone10.wav" share.wav $((44 + 2 * 176400)) "$work/share" 2>"$work/fs.log" &
fs_pid=$!
mounted() { [ "$(stat -c %d "$work/share")" != "$(stat -c %d "$work")" ]; }
if ! wait_for mounted; then
  echo "SKIP: FUSE cannot be mounted here"; cat "$work/fs.log"; exit 0
fi

dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid"
pids+=("$(cat "$work/bus.pid")")
env_=(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work" SDL_AUDIODRIVER=dummy
      QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus")")
cp "$program" "$work/player/kelvari"
printf 'share.wav|00:10|%s\r\ntone.wav|00:03|%s\r\n' "$work/share/share.wav" "$fixtures/tone.wav" \
  > "$work/player/User.kiv"
cp "$work/player/User.kiv" "$work/User.kiv.before"
"${env_[@]}" "$work/player/kelvari" >"$work/player.log" 2>&1 &
player=$!
pids+=("$player")

mpris() { # METHOD_OR_PROPERTY...: a call to the player, which must answer within 2 s
  "${env_[@]}" dbus-send --session --print-reply --reply-timeout=2000 \
    --dest=org.mpris.MediaPlayer2.kelvari /org/mpris/MediaPlayer2 "$@"
}
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
wait_for grep -q stalled "$work/fs.log" || fail "the track never reached the point where the share stops"

at=$(now_ms)
mpris org.mpris.MediaPlayer2.Player.Next >/dev/null || fail "Next not answered"
next_ms=$(( $(now_ms) - at ))
playing() {
  mpris org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:Metadata |
    grep -q "tone.wav"
}
wait_for playing || fail "the next track does not play"
echo "Next answered in $next_ms ms while the track before hung in its read"
# Far below the reply's own 2 s limit; a wait on the stuck read would never end.
[ "$next_ms" -lt 1500 ] || fail "Next took $next_ms ms"

at=$(now_ms)
mpris org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit not taken"
# Gone: a thread the share holds keeps the process from being reaped, but
# the program itself has ended (its main thread a zombie) or is gone.
ended() {
  [ ! -e "/proc/$player" ] || grep -q '^State:.*Z' "/proc/$player/status" 2>/dev/null
}
for _ in $(seq 100); do ended && break; sleep 0.02; done
quit_ms=$(( $(now_ms) - at ))
ended || fail "the player did not end within 2 s of a quit while a read hung"
echo "a quit while a read hung ended the player in $quit_ms ms"
[ "$quit_ms" -lt 2000 ] || fail "it took $quit_ms ms"
cmp -s "$work/player/User.kiv" "$work/User.kiv.before" || fail "the playlist changed"
# The share answers again (with an error): whatever it held ends.
kill -TERM "$fs_pid"
wait "$player" 2>/dev/null || true
echo "the playlist as it was"
