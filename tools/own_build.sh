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
# is given configure's log and fails the build by failing.
#
# Builds of one cache never meet: each takes the cache's lock (a second one
# waits, then finds the first one's result), builds in a work folder of its
# own and renames it into place whole, so a prefix is there complete or not
# at all. When Debian's archive no longer has the installed version's source,
# the development packages are upgraded to the archive's version and that is
# built. When no source can be had at all, it says so in one line and returns
# 3: the caller links the system's library instead. Needs a deb-src entry for
# Debian's archive (setup.sh adds it) and dpkg-dev.
own_build() {
  local cache="$1" name="$2" dev="$3" source="$4" subdir="$5"
  shift 5
  local options=("$@") version hash prefix work started sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  mkdir -p "$cache/$subdir"
  exec {lock}> "$cache/$subdir/.lock"
  flock "$lock"

  version=$(dpkg-query -W -f='${source:Version}' "$dev" 2>/dev/null || true)
  [ -n "$version" ] || { echo "$dev is not installed: its version picks the source" >&2; return 1; }
  hash=$( { printf '%s\n' "${options[@]}"; uname -m; } | sha256sum | cut -c1-12)
  prefix="$cache/$subdir/$(echo "$version" | tr ':+~' '___')-$hash"
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    return 0
  fi

  work=$(mktemp -d "$cache/$subdir/.work.XXXXXX")
  # shellcheck disable=SC2064 # the folder of this build, fixed now
  trap "rm -rf '$work'" EXIT
  started=$(date +%s)
  if ! (cd "$work" && apt-get source --download-only "$source=$version" > fetch.log 2>&1); then
    # The archive has moved on: the development packages follow it, and the
    # version it has now is built.
    echo "$name $version: its source is gone from the archive; upgrading $dev to the archive's version" >&2
    $sudo apt-get update -qq >&2 || true
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --only-upgrade "$dev" >&2 || true
    version=$(dpkg-query -W -f='${source:Version}' "$dev")
    prefix="$cache/$subdir/$(echo "$version" | tr ':+~' '___')-$hash"
    if [ -f "$prefix/.complete" ]; then
      echo "$prefix"
      return 0
    fi
    if ! (cd "$work" && apt-get source --download-only "$source=$version" > fetch.log 2>&1); then
      echo "$name: no source package of $source can be had here; the system's library is linked instead" >&2
      return 3
    fi
  fi
  (
    cd "$work"
    echo "$name $version: building the player's own from Debian's source package" >&2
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
    # Installed into the work folder, then moved into place whole.
    make install DESTDIR="$work/staged" > /dev/null
  )
  rm -rf "$prefix"
  mv "$work/staged$prefix" "$prefix"
  touch "$prefix/.complete"
  echo "$name $version: built in $(( $(date +%s) - started )) s into $prefix" >&2
  echo "$prefix"
}
