# Sourced by the end-to-end tests that start the real program on their own:
# a scratch folder (readable by all, as a home folder is), the processes to
# end with the test, and two helpers.
work=$(mktemp -d)
chmod 755 "$work"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Polls a command for up to 20 s.
wait_for() { for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done; return 1; }
