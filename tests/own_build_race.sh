#!/usr/bin/env bash
# Two builds of one of the player's own libraries at once, into one cache:
# the second waits for the first and takes its result; neither deletes the
# other's work, and the prefix is there whole. Built with a small library of
# Debian's (zlib) through the same steps as FFmpeg and SDL.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=../tools/own_build.sh
source "$here/tools/own_build.sh"
box=$(mktemp -d)
trap 'rm -rf "$box"' EXIT
build() { own_build "$box/cache" zlib zlib1g-dev zlib zlib --static > "$box/$1.out" 2> "$box/$1.log"; }
build first & a=$!
build second & b=$!
status=0
wait $a || { echo "the first build failed:"; cat "$box/first.log"; status=1; }
wait $b || { echo "the second build failed:"; cat "$box/second.log"; status=1; }
[ $status -eq 0 ] || exit 1
prefix=$(cat "$box/first.out")
[ -n "$prefix" ] && [ "$prefix" = "$(cat "$box/second.out")" ] ||
  { echo "the two builds gave different prefixes"; exit 1; }
[ -f "$prefix/.complete" ] && [ -f "$prefix/lib/libz.a" ] && [ -f "$prefix/include/zlib.h" ] ||
  { echo "the prefix is not whole: $(ls -R "$prefix" | head)"; exit 1; }
built=$(grep -l "built in" "$box/first.log" "$box/second.log" | wc -l)
[ "$built" -eq 1 ] || { echo "built $built times, want once"; exit 1; }
leftovers=$(find "$box/cache" -maxdepth 2 -name '.work.*' | wc -l)
[ "$leftovers" -eq 0 ] || { echo "work folders left behind"; exit 1; }
# A later build finds it at once.
[ "$(own_build "$box/cache" zlib zlib1g-dev zlib zlib --static 2>/dev/null)" = "$prefix" ]
echo "one build of two, whole, in $prefix"
