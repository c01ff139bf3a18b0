#!/usr/bin/env bash
# The closing splash in a real X server (Xvfb): after a short movie the window grows to the
# 224 x 252 splash, centred on the screen, showing exactly what zelkdec decodes from the built-in
# splash movie; a click opens the product page through xdg-open (a stand-in on PATH records its
# arguments); without input it ends after 2.25 s, with Esc at once. Starts its own Xvfb and stops
# it by process id.
# Usage: tests/zelkplay/splash_xvfb.sh   (BUILD_DIR: the build folder, default build/)
set -euo pipefail
source "$(dirname "$0")/../../scripts/xvfb.sh"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
tools="$build/src/tools"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "zelkplay splash: FAILED: $*" >&2
  exit 1
}

"$tools/zelksynth/zelksynth" --size 160x90 --frames 5 "$work/m.y4m" >/dev/null
"$tools/zelkenc/zelkenc" -o "$work/m.zlk" "$work/m.y4m" >/dev/null
"$tools/zelkdec/zelkdec" "$tools/zelkplay/splash/splash.zlk" --ppm "$work/splash_%05d.ppm" \
  >/dev/null

start_xvfb "$work" 1280x720x24 || fail "Xvfb does not answer"
pids+=("$xvfb_pid")
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config"
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# Starts the player on the movie and waits for its window; sets player and win.
start() {
  start_ms=$(date +%s%3N)
  "$tools/zelkplay/zelkplay" "$work/m.zlk" >"$work/out" 2>"$work/err" &
  player=$!
  pids+=($player)
  win=""
  for _ in $(seq 100); do
    win="$(xdotool search --name "m.zlk - Zelk Video Player" 2>/dev/null | head -n 1 || true)"
    [ -n "$win" ] && break
    sleep 0.05
  done
  [ -n "$win" ] || fail "no player window"
}
elapsed() { echo $(($(date +%s%3N) - start_ms)); }

start
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 224 ] && [ "$HEIGHT" = 252 ] || fail "splash window ${WIDTH}x$HEIGHT"
[ $((X - (1280 - 224) / 2)) -le 4 ] && [ $(((1280 - 224) / 2 - X)) -le 4 ] &&
  [ $((Y - (720 - 252) / 2)) -le 4 ] && [ $(((720 - 252) / 2 - Y)) -le 4 ] ||
  fail "splash window not centred: at $X,$Y"
xwd -root -silent | convert xwd:- -crop "224x252+$X+$Y" +repage "$work/shot.ppm"
[ "$(compare -metric AE "$work/shot.ppm" "$work/splash_00001.ppm" null: 2>&1)" = 0 ] ||
  fail "the window does not show the splash picture"
xdotool mousemove --sync $((X + 100)) $((Y + 100)) click 1
wait "$player" || fail "the player failed: $(cat "$work/err")"
t=$(elapsed)
[ "$t" -ge 2250 ] && [ "$t" -lt 6000 ] || fail "the splash run took $t ms"
for _ in $(seq 50); do [ -s "$work/opened" ] && break; sleep 0.05; done
grep -qx "https://zelk.example.org/?from=zelkplay&ver=1.99p" "$work/opened" ||
  fail "the click opened: $(cat "$work/opened" 2>/dev/null)"

start
sleep 1
xdotool windowfocus --sync "$win" key Escape
t0=$(elapsed)
wait "$player" || fail "the player failed after Esc"
t=$(elapsed)
[ $((t - t0)) -lt 700 ] || fail "Esc during the splash took $((t - t0)) ms to end it"
echo "zelkplay splash: passed"
