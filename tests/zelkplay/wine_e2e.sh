#!/usr/bin/env bash
# zelkplay.exe under Wine on an X server of its own (Xvfb): a whole play with its summary box,
# pause and single step compared with zelkdec --ppm frames (exact: the DIB section style), Esc,
# a self-running copy made by zelkbind, the same copy as a screensaver (.scr with /c, /p, /s),
# and the error and help boxes with their exit codes.
# Usage: tests/zelkplay/wine_e2e.sh WINDOWS_BUILD_DIR   (BUILD_DIR: the Linux build that makes the
# movie, default build/)
set -euo pipefail
source "$(dirname "$0")/../../scripts/xvfb.sh"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
wbuild="$(cd "${1:?usage: wine_e2e.sh WINDOWS_BUILD_DIR}" && pwd)"
play="$wbuild/src/tools/zelkplay/zelkplay.exe"
tools="${BUILD_DIR:-$root/build}/src/tools"
work="$(mktemp -d)"
pids=()
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "zelkplay wine e2e: FAILED: $*" >&2
  exit 1
}
step() { echo "== zelkplay wine e2e: $* =="; }

"$tools/zelksynth/zelksynth" --size 320x180 --seconds 2 "$work/clip.y4m" "$work/clip.wav" >/dev/null
"$tools/zelkenc/zelkenc" -o "$work/clip.zlk" "$work/clip.y4m" "$work/clip.wav" >/dev/null
mkdir "$work/frames"
"$tools/zelkdec/zelkdec" "$work/clip.zlk" --ppm "$work/frames/f_%05d.ppm" >/dev/null

start_xvfb "$work" 1024x768x24 || fail "Xvfb does not answer"
pids+=("$xvfb_pid")
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\AeDebug' /v Debugger /t REG_SZ /d nodebugger.exe /f >/dev/null 2>&1
wineserver -p || true
cd "$work"

# Waits for a window whose name is $1 and prints its id.
window() {
  local w=""
  for _ in $(seq 600); do
    w="$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)"
    [ -n "$w" ] && break
    sleep 0.05
  done
  echo "$w"
}
# Starts the player with the arguments; its exit status lands in $work/rc.
start() {
  rm -f "$work/rc"
  (
    set +e
    timeout 60 wine "$play" "$@" >"$work/out" 2>"$work/err"
    echo $? >"$work/rc"
  ) &
}
finished() {
  for _ in $(seq 600); do [ -s "$work/rc" ] && break; sleep 0.05; done
  cat "$work/rc" 2>/dev/null || echo none
}
dismiss() {
  local box
  box="$(window "^$1\$")"
  [ -n "$box" ] || fail "no '$1' box: $(cat "$work/out" "$work/err")"
  # A box found before it is mapped refuses the focus (BadMatch): try again.
  for _ in $(seq 40); do xdotool windowfocus --sync "$box" 2>/dev/null && break; sleep 0.05; done
  xdotool key Return
}
frame_of() {
  for f in "$work"/frames/f_*.ppm; do
    if [ "$(compare -metric AE "$1" "$f" null: 2>&1)" = 0 ]; then
      n="${f##*f_}"
      echo $((10#${n%.ppm}))
      return
    fi
  done
}

step "a whole play and its summary"
start clip.zlk /S
dismiss "Zelk Playback Summary"
[ "$(finished)" = 0 ] || fail "play: status $(cat "$work/rc" 2>/dev/null)"
grep -q "^Total frames played: 50" "$work/out" || fail "summary: $(cat "$work/out")"

step "pause, step and quit"
start clip.zlk /L /X40 /Y40
win="$(window "clip.zlk - Zelk Video Player")"
[ -n "$win" ] || fail "no player window"
sleep 0.5
xdotool windowfocus --sync "$win"
xdotool key space
sleep 0.5
xwd -root -silent | convert xwd:- -crop 320x180+40+40 +repage "$work/a.ppm"
fa="$(frame_of "$work/a.ppm")"
[ -n "$fa" ] || fail "the paused picture is no decoded frame"
xdotool key Return
sleep 0.5
xwd -root -silent | convert xwd:- -crop 320x180+40+40 +repage "$work/b.ppm"
[ "$(frame_of "$work/b.ppm")" = $((fa % 50 + 1)) ] || fail "Enter did not show the next frame"
xdotool key Escape
[ "$(finished)" = 0 ] || fail "Esc: status $(cat "$work/rc" 2>/dev/null)"

step "a self-running copy: its stored options, one cancelled from the command line"
"$tools/zelkbind/zelkbind" --options "/L2 /S" "$play" clip.zlk "$work/bound.exe"
player_exe="$play"
play="$work/bound.exe"
for c in "|100" "/-L|50"; do
  # shellcheck disable=SC2086
  start ${c%|*}
  dismiss "Zelk Playback Summary"
  [ "$(finished)" = 0 ] || fail "bound copy ${c%|*}: status $(cat "$work/rc" 2>/dev/null)"
  grep -q "^Total frames played: ${c#*|}[^0-9]*$" "$work/out" || fail "bound copy ${c%|*}: $(cat "$work/out")"
done

step "settings: /! appends the quick-play switches of the registry"
play="$player_exe"
wine reg add 'HKCU\Software\Korvane\Reelworks' /v ZelkQuickPlay /t REG_SZ /d " /S /L2" /f \
  >/dev/null 2>&1
start clip.zlk /!
dismiss "Zelk Playback Summary"
[ "$(finished)" = 0 ] || fail "/!: status $(cat "$work/rc")"
grep -q "^Total frames played: 100[^0-9]*$" "$work/out" || fail "/!: $(cat "$work/out")"

step "screensaver: a self-running copy named .scr with /c, /p and /s"
"$tools/zelkbind/zelkbind" "$player_exe" clip.zlk "$work/movie.scr"
play="$work/movie.scr"
start /c
dismiss "Zelk Video Player"
[ "$(finished)" = 0 ] || fail "/c: status $(cat "$work/rc")"
start /p
[ "$(finished)" = 0 ] || fail "/p without a window: status $(cat "$work/rc")"
start /s
win="$(window "^Zelk Video Player\$")"
[ -n "$win" ] || fail "/s: no window"
sleep 1
[ ! -s "$work/rc" ] || fail "/s ended by itself: status $(cat "$work/rc")"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "/s: not full screen: ${WIDTH}x$HEIGHT"
xdotool windowfocus --sync "$win"
xdotool key a
[ "$(finished)" = 0 ] || fail "/s: a key press did not end it: $(cat "$work/rc" 2>/dev/null)"
play="$player_exe"

step "error and help boxes"
start missing
dismiss "Zelk Error"
[ "$(finished)" = 1 ] || fail "missing movie: status $(cat "$work/rc")"
grep -q "^Zelk Error:" "$work/err" || fail "missing movie: $(cat "$work/err")"
start clip.zlk /V
dismiss "Zelk Video Player Help"
[ "$(finished)" = 1 ] || fail "unknown switch: status $(cat "$work/rc")"
echo "zelkplay wine e2e: passed"
