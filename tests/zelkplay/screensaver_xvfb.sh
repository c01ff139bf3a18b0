#!/usr/bin/env bash
# Screensaver mode in a real X server (Xvfb): with -window-id the player draws the movie inside a
# window that a small X program of the test makes (as XScreenSaver's settings preview does) and
# nowhere else; a key press ends it, five mouse movements do not and the sixth does, the
# window's destruction ends it; -root draws on the window of $XSCREENSAVER_WINDOW. Starts its
# own Xvfb and stops everything it started by process id.
# Usage: tests/zelkplay/screensaver_xvfb.sh   (BUILD_DIR: the build folder, default build/)
set -euo pipefail
source "$(dirname "$0")/../../scripts/xvfb.sh"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
tools="${BUILD_DIR:-$root/build}/src/tools"
play="$tools/zelkplay/zelkplay"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "zelkplay screensaver: FAILED: $*" >&2
  exit 1
}

"$tools/zelksynth/zelksynth" --size 160x90 --frames 50 "$work/m.y4m" >/dev/null
"$tools/zelkenc/zelkenc" -o "$work/m.zlk" "$work/m.y4m" >/dev/null
cc -O1 -o "$work/xwindow" "$here/xwindow.c" -lX11

start_xvfb "$work" 800x600x24 || fail "Xvfb does not answer"
pids+=("$xvfb_pid")
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config"

# Makes the stand-in window; sets helper and id.
window() {
  "$work/xwindow" 320 240 >"$work/id" &
  helper=$!
  pids+=($helper)
  for _ in $(seq 100); do [ -s "$work/id" ] && break; sleep 0.05; done
  id="$(cat "$work/id")"
  [ -n "$id" ] || fail "no stand-in window"
}
# Starts the player with the given arguments; sets player.
saver() {
  "$play" "$@" >"$work/out" 2>"$work/err" &
  player=$!
  pids+=($player)
  sleep 1
  kill -0 "$player" 2>/dev/null || fail "$*: ended at once: $(cat "$work/err")"
}
# Waits up to 2 s for the player to end with status 0.
ended() {
  for _ in $(seq 40); do kill -0 "$player" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$player" 2>/dev/null && fail "$1 did not end the screensaver"
  wait "$player" || fail "$1: status $?: $(cat "$work/err")"
}
shot() { xwd -root -silent | convert xwd:- -crop "$1" +repage "$2"; }
black() { [ "$(convert "$1" -format '%[fx:maxima]' info:)" = 0 ]; }

window
saver -window-id "$id" "$work/m.zlk"
shot 320x240+0+0 "$work/a.png"
sleep 0.3
shot 320x240+0+0 "$work/b.png"
shot 480x360+320+240 "$work/outside.png"
black "$work/a.png" && fail "nothing drawn in the window"
[ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)" != 0 ] || fail "the movie does not play"
black "$work/outside.png" || fail "drawn outside the window"
xdotool windowfocus --sync "$id" key a
ended "a key press"

saver --window-id "$id" "$work/m.zlk"
for i in 1 2 3 4 5; do xdotool mousemove --sync $((20 * i)) 50; sleep 0.05; done
xdotool mousemove --sync 100 50
sleep 0.3
kill -0 "$player" 2>/dev/null || fail "five movements (and one repeat) ended it"
xdotool mousemove --sync 200 60
ended "the sixth movement"

saver -window-id "$id" "$work/m.zlk"
kill "$helper"
ended "the window's destruction"

window
XSCREENSAVER_WINDOW="$id" saver -root "$work/m.zlk"
shot 320x240+0+0 "$work/r.png"
black "$work/r.png" && fail "-root drew nothing in \$XSCREENSAVER_WINDOW"
kill -TERM "$player"
ended "SIGTERM"

set +e
# Headless, so that the error box is only printed.
env -u DISPLAY ZELKPLAY_HEADLESS=1 timeout 20 "$play" -window-id nonsense "$work/m.zlk" \
  >/dev/null 2>"$work/err"
rc=$?
set -e
[ "$rc" = 1 ] && grep -q "^Zelk Error:" "$work/err" || fail "a bad window id: status $rc"
echo "zelkplay screensaver: passed"
