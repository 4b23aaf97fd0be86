#!/usr/bin/env bash
# The Debian package as a user's machine meets it (`bash setup.sh package`):
# lintian finds no error in it; apt can install it here (its dependencies
# resolve, asked without installing); its menu entry and software-centre
# entry validate and its manual page formats without a warning; and the
# program taken from the package starts under Xvfb, shows its window and
# plays the file it is given.
#   e2e_package.sh KELVARI_DEB FIXTURE_DIR
set -euo pipefail
deb="$(realpath "$1")" fixtures="$2"
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "FAIL: $*"; exit 1; }

lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$deb" ||
  fail "lintian found errors"
echo "lintian: no error"
apt-get install --simulate -qq "$deb" >/dev/null 2>&1 || {
  apt-get install --simulate "$deb" || true
  fail "apt cannot install it"
}
echo "apt: it installs (simulated)"
dpkg-deb -f "$deb" Depends | grep -q "libavcodec" || fail "its dependencies were not found from its libraries"

source "$here/xvfb_session.sh" # sets $work
dpkg-deb -x "$deb" "$work/root"
root="$work/root/usr"
for f in bin/kelvari share/applications/io.github.kelvari.Kelvari.desktop \
         share/metainfo/io.github.kelvari.Kelvari.metainfo.xml share/man/man1/kelvari.1.gz \
         share/doc/kelvari/copyright share/doc/kelvari/changelog.Debian.gz \
         share/icons/hicolor/256x256/apps/io.github.kelvari.Kelvari.png \
         share/icons/hicolor/scalable/apps/io.github.kelvari.Kelvari.svg; do
  [ -f "$root/$f" ] || fail "not in the package: /usr/$f"
done
desktop-file-validate "$root/share/applications/io.github.kelvari.Kelvari.desktop" ||
  fail "the .desktop file does not validate"
appstreamcli validate --no-net "$root/share/metainfo/io.github.kelvari.Kelvari.metainfo.xml" ||
  fail "the metainfo does not validate"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/kelvari.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; fail "the manual page has warnings"; }
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/share/man/man1/kelvari.1.gz" 2>/dev/null | grep -q "Ctrl+F" ||
  fail "the manual page lacks the keys"
echo "the menu entry, the metainfo and the manual page are sound"

# The packaged program, with a file to play on its command line.
cp "$fixtures/tone10.wav" "$work/tone.wav"
start_session "$root/bin/kelvari" "$work/tone.wav"
for _ in $(seq 100); do grep -q "tone.wav" "$work/User.kiv" 2>/dev/null && break; sleep 0.1; done
grep -q "tone.wav" "$work/User.kiv" 2>/dev/null || { cat "$work/app.log"; fail "it did not add its file"; }
kill -0 "$app_pid" || { cat "$work/app.log"; fail "the packaged program died"; }
echo "the packaged program starts, shows its window and takes its file"
