# Sourced by build_ffmpeg.sh and build_sdl.sh: builds a library from Debian's
# own source package of the version installed on this machine, once, and
# keeps it in the cache folder.
#
#   own_build CACHE_DIR NAME DEV_PACKAGE SOURCE_PACKAGE SUBDIR CONFIGURE_OPTION...
#
# The version is DEV_PACKAGE's (the headers and behaviour the rest of the
# system has); the build goes to CACHE_DIR/SUBDIR/<version>-<hash of the
# options>, and its prefix is printed. A prefix already complete is printed
# at once. After configure, the caller's check_configure (if it defines one)
# is given configure's log and fails the build by failing. Needs a deb-src
# entry for Debian's archive (setup.sh adds it) and dpkg-dev.
own_build() {
  local cache="$1" name="$2" dev="$3" source="$4" subdir="$5"
  shift 5
  local options=("$@") version hash prefix work started
  version=$(dpkg-query -W -f='${source:Version}' "$dev" 2>/dev/null || true)
  [ -n "$version" ] || { echo "$dev is not installed: its version picks the source" >&2; return 1; }
  hash=$( { printf '%s\n' "${options[@]}"; uname -m; } | sha256sum | cut -c1-12)
  prefix="$cache/$subdir/$(echo "$version" | tr ':+~' '___')-$hash"
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    return 0
  fi

  work="$prefix.work"
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  # shellcheck disable=SC2064 # the folder of this build, fixed now
  trap "rm -rf '$work'" EXIT
  started=$(date +%s)
  (
    cd "$work"
    echo "$name $version: fetching Debian's source package" >&2
    apt-get source --download-only "$source=$version" >&2
    dpkg-source --no-check -x ./*.dsc src >&2 # Debian's own patches applied
    cd src
    echo "$name $version: configuring the audio-only build" >&2
    ./configure --prefix="$prefix" "${options[@]}" > "$work/configure.log" 2>&1 ||
      { tail -20 "$work/configure.log" >&2; exit 1; }
    if declare -F check_configure > /dev/null; then
      check_configure "$work/configure.log" || exit 1
    fi
    echo "$name $version: building" >&2
    make -j"$(nproc)" > "$work/make.log" 2>&1 || { tail -30 "$work/make.log" >&2; exit 1; }
    make install > /dev/null
  )
  touch "$prefix/.complete"
  echo "$name $version: built in $(( $(date +%s) - started )) s into $prefix" >&2
  echo "$prefix"
}
