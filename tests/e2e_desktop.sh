#!/usr/bin/env bash
# The real program as the desktop meets it, judged by what it wrote and said:
#  - started with no display at all, or only a Wayland one that is not there:
#    one line on standard error and exit status 1;
#  - with no session bus: it says so once, and still adds and plays the file
#    it was given; a second player over the same playlist says it is in use
#    and touches nothing;
#  - after a player was killed outright, the next start serves the session;
#  - a quit while a file being added hangs in its read (a share that stopped
#    answering) ends the player at once, the playlist file as last saved;
#  - on a Wayland display alone (a headless weston), it runs natively;
#  - installed with `cmake --install`: a valid .desktop file and the icons,
#    and an installed program whose folder the user cannot write keeps its
#    playlist in the user's data folder.
#   e2e_desktop.sh KELVARI_BINARY BUILD_DIR FIXTURE_DIR HOLD_LEASE
set -euo pipefail
program="$1" build="$2" fixtures="$3" hold_lease="$4"
source "$(dirname "$0")/e2e_support.sh"

quiet_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE
           XDG_RUNTIME_DIR="$work" SDL_AUDIODRIVER=dummy)

# 1. No display.
for wayland in "" "wayland-nowhere"; do
  set +e
  if [ -n "$wayland" ]; then
    timeout 20 "${quiet_env[@]}" WAYLAND_DISPLAY="$wayland" "$program" 2>"$work/err" >/dev/null
  else
    timeout 20 "${quiet_env[@]}" "$program" 2>"$work/err" >/dev/null
  fi
  status=$?
  set -e
  [ "$status" = 1 ] || fail "no display ($wayland): exit status $status"
  [ "$(cat "$work/err")" = "Kelvari needs a desktop session: no display found" ] ||
    { cat "$work/err"; fail "no display ($wayland): wrong message"; }
done
echo "no display: one line, status 1"

# 2. No session bus: a copy of the program in a folder of its own, so its
# playlist lands there.
mkdir "$work/alone"
cp "$program" "$work/alone/kelvari"
"${quiet_env[@]}" QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  "$work/alone/kelvari" "$fixtures/tone.wav" 2>"$work/alone.err" >/dev/null &
pids+=($!)
wait_for grep -q "tone.wav" "$work/alone/User.kiv" 2>/dev/null || fail "no bus: nothing added"
[ "$(grep -c "no session bus" "$work/alone.err")" = 1 ] ||
  { cat "$work/alone.err"; fail "no bus: not said once"; }
echo "no session bus: said once, the file was added"

# A second player over the same playlist, the first still running: it says
# the playlist is in use (and waits for its message to be closed) and adds
# nothing.
cp "$work/alone/User.kiv" "$work/alone.kiv"
"${quiet_env[@]}" QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"   "$work/alone/kelvari" "$fixtures/tone.ogg" 2>"$work/second.err" >/dev/null &
pids+=($!)
wait_for grep -q "另一个播放器使用" "$work/second.err" || { cat "$work/second.err"; fail "second player: not refused"; }
kill "${pids[-1]}"
kill "${pids[-2]}"
cmp -s "$work/alone/User.kiv" "$work/alone.kiv" || fail "second player: the playlist changed"
echo "a second player over the same playlist: refused, the playlist untouched"

# 3. A player killed outright leaves nothing that stops the next one.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid"
pids+=("$(cat "$work/bus.pid")")
bus_env=("${quiet_env[@]}" QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus")")
owned() {
  "${bus_env[@]}" dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}
not_owned() { ! owned "$1"; }
for player in first second; do
  mkdir "$work/$player"
  cp "$program" "$work/$player/kelvari"
  "${bus_env[@]}" "$work/$player/kelvari" "$fixtures/tone.wav" >"$work/$player.log" 2>&1 &
  pids+=($!)
  wait_for owned org.mpris.MediaPlayer2.kelvari || { cat "$work/$player.log"; fail "$player: not on the bus"; }
  wait_for grep -q "tone.wav" "$work/$player/User.kiv" 2>/dev/null || fail "$player: nothing added"
  kill -0 "${pids[-1]}" || fail "$player: ended"
  if [ "$player" = first ]; then
    { kill -KILL "${pids[-1]}" && wait "${pids[-1]}"; } 2>/dev/null || true
    wait_for not_owned io.github.kelvari.Kelvari || fail "the killed player's name stays"
  fi
done
echo "after a killed player, the next start serves the session"

# A quit while an added file's read hangs. The second player of step 3 runs;
# a file whose every open waits is handed to it, then it is asked to quit.
cp "$work/second/User.kiv" "$work/second.kiv"
coproc LEASE { "$hold_lease" "$fixtures/tone.ogg" "$work/hung.ogg"; }
read -r held <&"${LEASE[0]}" && [ "$held" = held ] || fail "no lease on the hanging file"
"${bus_env[@]}" "$work/second/kelvari" "$work/hung.ogg" >/dev/null 2>&1 || fail "hand-over failed"
# Its measuring thread waits inside the open, as the kernel shows (to root:
# the player does not let others look into it; they give it two seconds).
in_open() { grep -qs "break_lease" /proc/"${pids[-1]}"/task/*/wchan; }
if [ "$(id -u)" = 0 ]; then
  wait_for in_open || fail "the player never reached the hanging file"
else
  sleep 2
fi
"${bus_env[@]}" dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.kelvari \
  /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit not taken"
quit_at=$(date +%s%N)
for _ in $(seq 200); do kill -0 "${pids[-1]}" 2>/dev/null || break; sleep 0.05; done
ended_ms=$(( ($(date +%s%N) - quit_at) / 1000000 ))
kill -0 "${pids[-1]}" 2>/dev/null && fail "the player did not end after a quit during a hanging read"
exec {LEASE[1]}>&-
cmp -s "$work/second/User.kiv" "$work/second.kiv" || fail "quit during a hanging read: the playlist changed"
echo "a quit during a hanging read ended the player in $ended_ms ms, the playlist as last saved"
[ "$ended_ms" -lt 5000 ] || fail "it took $ended_ms ms"

# 4. A Wayland session with no X server beside it.
mkdir -m 700 "$work/wayland"
XDG_RUNTIME_DIR="$work/wayland" weston --backend=headless-backend.so --socket=wayland-kelvari \
  --no-config >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for test -S "$work/wayland/wayland-kelvari" || { cat "$work/weston.log"; fail "weston did not start"; }
mkdir "$work/native"
cp "$program" "$work/native/kelvari"
"${quiet_env[@]}" XDG_RUNTIME_DIR="$work/wayland" WAYLAND_DISPLAY=wayland-kelvari XDG_SESSION_TYPE=wayland \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$work/native/kelvari" "$fixtures/tone.wav" \
  >"$work/native.log" 2>&1 &
pids+=($!)
wait_for grep -q "tone.wav" "$work/native/User.kiv" 2>/dev/null ||
  { cat "$work/native.log"; fail "Wayland: nothing added"; }
sleep 0.5
kill -0 "${pids[-1]}" || { cat "$work/native.log"; fail "Wayland: the player ended"; }
echo "Wayland alone: the player runs"
# Its window is shown (the file is added once it is): no GL was brought up
# for it (Qt links libEGL, and the system's SDL libgbm; bringing GL up maps
# Mesa's driver, its EGL and LLVM), and nothing was said about that.
gl=$(grep -E 'libLLVM|_dri\.so|libgallium|libEGL_mesa' "/proc/${pids[-1]}/maps" || true)
[ -z "$gl" ] || { echo "$gl" | awk '{print $6}' | sort -u; fail "Wayland: a GL stack was loaded"; }
! grep -q "client buffer integration" "$work/native.log" ||
  { cat "$work/native.log"; fail "Wayland: it spoke of the buffer integration"; }
echo "Wayland alone: no GL stack loaded ($(awk '/VmRSS/ {print $2 " kB"}' "/proc/${pids[-1]}/status") resident)"
# weston draws no decorations for its clients: Qt draws them, with its
# decoration plugin, which it loads only for a window it may decorate.
grep -q 'libbradient\.so' "/proc/${pids[-1]}/maps" || fail "Wayland: the window has no decorations"
# The picture goes onto a surface of its own, in buffers of shared memory.
wait_for grep -q 'memfd:kelvari-picture' "/proc/${pids[-1]}/maps" ||
  fail "Wayland: the picture has no surface of its own"
echo "Wayland alone: the window is decorated, the picture on a surface of its own"

# 5. Installation.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
desktop="$prefix/share/applications/io.github.kelvari.Kelvari.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
[ -x "$prefix/bin/kelvari" ] || fail "no program installed"
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/io.github.kelvari.Kelvari.png"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "icon $size is $dims"
done
grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/io.github.kelvari.Kelvari.svg" || fail "no scalable icon"

# The installed program run by somebody who cannot write its folder.
chmod -R a+rX "$prefix"
mkdir -m 777 "$work/data" "$work/home"
cp "$fixtures/tone.wav" "$work/song.wav" && chmod a+r "$work/song.wav"
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
  chmod 555 "$prefix/bin"
fi
"${as_user[@]}" "${quiet_env[@]}" QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_DATA_HOME="$work/data" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$prefix/bin/kelvari" "$work/song.wav" \
  >"$work/installed.log" 2>&1 &
pids+=($!)
wait_for grep -q "song.wav" "$work/data/kelvari/User.kiv" 2>/dev/null ||
  { cat "$work/installed.log"; ls -R "$work/data"; fail "installed: no playlist in the data folder"; }
[ ! -e "$prefix/bin/User.kiv" ] || fail "installed: a playlist beside the program"
echo "installed: .desktop valid, icons in place, playlist in the user's data folder"
