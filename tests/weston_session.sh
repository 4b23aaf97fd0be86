#!/usr/bin/env bash
# Runs a command as a native client of a Wayland compositor of its own:
# weston's headless back end with its CPU renderer (as a desktop without a
# GPU), its desktop shell, no X server beside it, and its screenshooter
# allowed (--debug), so that the command can read back what the compositor
# shows. No animation: the shell's fade-in would dim the first screenshots,
# and a window's zoom on its first show would scale it. The command's exit
# status is this script's.
#   weston_session.sh COMMAND [ARGUMENTS...]
set -u
runtime=$(mktemp -d)
chmod 700 "$runtime"
cat >"$runtime/weston.ini" <<'INI'
[shell]
startup-animation=none
animation=none
close-animation=none
focus-animation=none
INI
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --use-pixman --debug \
  --config="$runtime/weston.ini" \
  --socket=wayland-test --width=1600 --height=1200 --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
trap 'kill $weston_pid 2>/dev/null; wait $weston_pid 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 300); do [ -S "$runtime/wayland-test" ] && break; sleep 0.1; done
[ -S "$runtime/wayland-test" ] || { cat "$runtime/weston.log"; echo "weston did not start"; exit 1; }
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland "$@"
