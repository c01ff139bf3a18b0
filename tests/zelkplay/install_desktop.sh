#!/usr/bin/env bash
# `cmake --install` of the player: zelkplay, zelkbind, a desktop entry that opens .zlk files and
# the MIME type that names them; the installed player plays a movie (headless).
# Usage: tests/zelkplay/install_desktop.sh   (BUILD_DIR: the build folder, default build/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../../build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "zelkplay install: FAILED: $*" >&2
  exit 1
}
p="$work/prefix"
cmake --install "$build" --prefix "$p" >/dev/null
for f in bin/zelkplay bin/zelkbind share/applications/zelkplay.desktop share/mime/packages/zelk.xml
do
  [ -e "$p/$f" ] || fail "no $f"
done
grep -qx "MimeType=video/x-zelk;" "$p/share/applications/zelkplay.desktop" || fail "no MIME type"
grep -qx "Exec=zelkplay %f" "$p/share/applications/zelkplay.desktop" || fail "no Exec line"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$p/share/applications/zelkplay.desktop" || fail "desktop entry"
fi
xmllint --noout "$p/share/mime/packages/zelk.xml" || fail "MIME file"
grep -q 'type="video/x-zelk"' "$p/share/mime/packages/zelk.xml" &&
  grep -q '<glob pattern="\*.zlk"/>' "$p/share/mime/packages/zelk.xml" || fail "MIME glob"

tools="$build/src/tools"
"$tools/zelksynth/zelksynth" --size 64x48 --frames 5 "$work/m.y4m" >/dev/null
"$tools/zelkenc/zelkenc" -o "$work/m.zlk" "$work/m.y4m" >/dev/null
env -u DISPLAY -u WAYLAND_DISPLAY ZELKPLAY_HEADLESS=1 SDL_AUDIODRIVER=dummy \
  XDG_CONFIG_HOME="$work/config" timeout 60 "$p/bin/zelkplay" "$work/m.zlk" /S >"$work/out" ||
  fail "the installed player: status $?"
grep -q "^Total frames played: 5$" "$work/out" || fail "summary: $(cat "$work/out")"
echo "zelkplay install: passed"
