#!/usr/bin/env bash
# zelkplay end to end: a movie made by our own tools, played headless and in a real X server
# (Xvfb) with its sound going to a PipeWire null sink. Checks the summary, the error boxes and
# exit codes, the recorded sound against zelkdec --wav, and screenshots against zelkdec --ppm
# while keys pause, step and quit and the window is resized. Starts its own servers on a display
# and runtime folder of its own and stops them by process id.
# Usage: tests/zelkplay/e2e.sh   (BUILD_DIR: the build folder, default build/; ZELKPLAY: another
# zelkplay to test, e.g. a sanitizer build; ZELKPLAY_E2E_HEADLESS_ONLY=1: only the headless part)
set -euo pipefail
source "$(dirname "$0")/../../scripts/xvfb.sh"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
tools="$build/src/tools"
play="${ZELKPLAY:-$tools/zelkplay/zelkplay}"
work="$(mktemp -d)"
pids=()
groups=()
cleanup() {
  for g in "${groups[@]}"; do kill -- "-$g" 2>/dev/null || true; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "zelkplay e2e: FAILED: $*" >&2
  exit 1
}
step() { echo "== zelkplay e2e: $* =="; }

step "the movie"
"$tools/zelksynth/zelksynth" --size 320x180 --seconds 4 "$work/clip.y4m" "$work/clip.wav" >/dev/null
"$tools/zelkenc/zelkenc" -o "$work/clip.zlk" "$work/clip.y4m" "$work/clip.wav" >/dev/null
mkdir "$work/frames"
"$tools/zelkdec/zelkdec" "$work/clip.zlk" --ppm "$work/frames/f_%05d.ppm" --wav "$work/dec.wav" \
  >/dev/null

# Runs the player without any display; sets rc, out and err.
headless() {
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY ZELKPLAY_HEADLESS=1 SDL_AUDIODRIVER=dummy \
    timeout 60 "$play" "$@" >"$work/out" 2>"$work/err"
  rc=$?
  set -e
  [ "$rc" -lt 124 ] || fail "zelkplay $* ended with status $rc (crash or hang)"
}

step "headless: the summary"
headless "$work/clip.zlk" /S
[ "$rc" = 0 ] || fail "headless play: status $rc: $(cat "$work/err")"
grep -q "^Zelk Playback Summary:" "$work/out" || fail "no summary on stdout"
grep -q "^Total frames played: 100$" "$work/out" || fail "summary: $(cat "$work/out")"
grep -q "^Frame rate played: 25.0 frames/sec$" "$work/out" || fail "summary rate"

step "headless: damaged and missing files, unknown switches"
head -c 200 "$work/clip.zlk" >"$work/short.zlk"
printf 'not a movie at all, just text that is long enough to be read as a header.....' \
  >"$work/text.zlk"
cases=("$work/missing.zlk|Zelk Error" "$work/short|Zelk Error" "$work/text.zlk|Zelk Error"
       "$work/clip.zlk /V|Zelk Video Player Help" "/S|Zelk Video Player Help"
       "$work/clip.zlk|7|Zelk Error")
for c in "${cases[@]}"; do
  args="${c%|*}"
  want="${c##*|}"
  # shellcheck disable=SC2086
  headless $args
  [ "$rc" != 0 ] || fail "zelkplay $args: status 0"
  grep -q "^$want:" "$work/err" || fail "zelkplay $args: no '$want' box: $(cat "$work/err")"
done
chmod 000 "$work/text.zlk"
if [ "$(id -u)" != 0 ]; then
  headless "$work/text.zlk"
  [ "$rc" != 0 ] && grep -q "^Zelk Error:" "$work/err" || fail "unreadable file"
fi

if [ -n "${ZELKPLAY_E2E_HEADLESS_ONLY:-}" ]; then
  echo "zelkplay e2e: headless part passed"
  exit 0
fi

step "X server and sound server"
start_xvfb "$work" 1280x720x24 || fail "Xvfb does not answer"
pids+=("$xvfb_pid")

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_RUNTIME_DIR/conf/pipewire/pipewire.conf.d"
printf 'context.properties = {\n  default.clock.rate = 44100\n  default.clock.allowed-rates = [ 44100 ]\n}\n' \
  >"$XDG_RUNTIME_DIR/conf/pipewire/pipewire.conf.d/rate.conf"
XDG_CONFIG_HOME="$XDG_RUNTIME_DIR/conf" setsid dbus-run-session -- \
  sh -c 'pipewire & sleep 0.3; wireplumber & pipewire-pulse & wait' >/dev/null 2>&1 &
groups+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "the sound server does not answer"
pactl load-module module-null-sink sink_name=zelknull rate=44100 channels=2 >/dev/null
pactl set-default-sink zelknull
parec --latency-msec=20 --device=zelknull.monitor --format=s16le --rate=44100 --channels=2 \
  --raw >"$work/cap.raw" &
pids+=($!)
sleep 2.5  # an idle null sink sleeps in 2-second blocks; the recorder keeps it awake

export SDL_AUDIODRIVER=pulseaudio

step "window: picture and sound"
set +e
timeout 60 "$play" "$work/clip.zlk" /X0 /Y0 >"$work/out" 2>"$work/err"
rc=$?
set -e
[ "$rc" = 0 ] || fail "windowed play: status $rc: $(cat "$work/err")"
sleep 0.3
kill "${pids[-1]}"
python3 "$here/soundmatch.py" "$work/cap.raw" "$work/dec.wav" 3.5 ||
  fail "the recorded sound is not the movie's"

shot() { xwd -root -silent | convert xwd:- -crop "$1" +repage "$2"; }
# Prints the number of the decoded frame that equals the picture exactly, or nothing.
frame_of() {
  for f in "$work"/frames/f_*.ppm; do
    if [ "$(compare -metric AE "$1" "$f" null: 2>&1)" = 0 ]; then
      n="${f##*f_}"
      echo $((10#${n%.ppm}))
      return
    fi
  done
}
black() { [ "$(convert "$1" -crop "$2" -format '%[fx:maxima]' info:)" = 0 ]; }

step "window: keys and resizing"
"$play" "$work/clip.zlk" /L /X0 /Y0 /S /J >"$work/out" 2>"$work/err" &
player=$!
pids+=($player)
win=""
for _ in $(seq 100); do
  win="$(xdotool search --name "clip.zlk - Zelk Video Player" 2>/dev/null | head -n 1 || true)"
  [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || fail "no player window"
sleep 0.5
xdotool windowfocus --sync "$win"
xdotool key space
sleep 0.3
shot 320x180+0+0 "$work/a.ppm"
fa="$(frame_of "$work/a.ppm")"
[ -n "$fa" ] || fail "paused picture is no decoded frame"
sleep 0.3
shot 320x180+0+0 "$work/b.ppm"
[ "$(frame_of "$work/b.ppm")" = "$fa" ] || fail "the picture moved while paused"
xdotool key Return
sleep 0.3
shot 320x180+0+0 "$work/c.ppm"
fc="$(frame_of "$work/c.ppm")"
[ "$fc" = $((fa % 100 + 1)) ] || fail "Enter showed frame '$fc' after frame $fa"
xdotool windowsize --sync "$win" 640 180
sleep 0.3
shot 640x180+0+0 "$work/d.ppm"
convert "$work/d.ppm" -crop 320x180+160+0 +repage "$work/dc.ppm"
[ "$(frame_of "$work/dc.ppm")" = "$fc" ] || fail "resized picture is not frame $fc in the middle"
black "$work/d.ppm" 160x180+0+0 && black "$work/d.ppm" 160x180+480+0 || fail "bands not black"
xdotool key space
sleep 0.3
shot 640x180+0+0 "$work/e.ppm"
convert "$work/e.ppm" -crop 320x180+160+0 +repage "$work/ec.ppm"
fe="$(frame_of "$work/ec.ppm")"
[ "$fe" != "$fc" ] || fail "Space did not resume"
# /J: losing the focus pauses, getting it back resumes.
xdotool windowfocus "$(xwininfo -root | awk '/Window id/ {print $4}')"
sleep 0.3
shot 640x180+0+0 "$work/f.ppm"
sleep 0.3
shot 640x180+0+0 "$work/g.ppm"
cmp -s "$work/f.ppm" "$work/g.ppm" || fail "/J: the movie went on without the focus"
xdotool windowfocus --sync "$win"
sleep 0.3
shot 640x180+0+0 "$work/h.ppm"
cmp -s "$work/g.ppm" "$work/h.ppm" && fail "/J: the movie did not resume with the focus"
xdotool key Escape
box=""
for _ in $(seq 100); do
  box="$(xwininfo -root -tree | awk '/"Zelk Playback Summary"/ {print $1; exit}')"
  [ -n "$box" ] && break
  sleep 0.05
done
[ -n "$box" ] || fail "no summary box after Esc"
xdotool windowfocus --sync "$box"
xdotool key Return
set +e
wait "$player"
rc=$?
set -e
[ "$rc" = 0 ] || fail "Esc: status $rc"
grep -q "^Total frames played: " "$work/out" || fail "no summary on stdout"

step "window: a 720p movie plays without skipping"
"$tools/zelksynth/zelksynth" --size 1280x720 --seconds 2 "$work/hd.y4m" >/dev/null
"$tools/zelkenc/zelkenc" -o "$work/hd.zlk" "$work/hd.y4m" >/dev/null
"$play" "$work/hd.zlk" /S /X0 /Y0 >"$work/out" 2>"$work/err" &
player=$!
pids+=($player)
box=""
for _ in $(seq 200); do
  box="$(xwininfo -root -tree | awk '/"Zelk Playback Summary"/ {print $1; exit}')"
  [ -n "$box" ] && break
  sleep 0.05
done
[ -n "$box" ] || fail "720p: no summary box"
xdotool windowfocus --sync "$box"
xdotool key Return
wait "$player" || fail "720p: status $?"
grep -q "^Total frames played: 50$" "$work/out" || fail "720p: $(cat "$work/out")"
grep -q "^Skipped blits: 0$" "$work/out" || fail "720p skipped conversions: $(cat "$work/out")"

step "window: an error box"
"$play" "$work/missing" >"$work/out" 2>"$work/err" &
player=$!
pids+=($player)
box=""
for _ in $(seq 100); do
  box="$(xwininfo -root -tree | awk '/"Zelk Error"/ {print $1; exit}')"
  [ -n "$box" ] && break
  sleep 0.05
done
[ -n "$box" ] || fail "no error box"
xdotool windowfocus --sync "$box"
xdotool key Return
set +e
wait "$player"
rc=$?
set -e
[ "$rc" = 1 ] || fail "missing file: status $rc"
echo "zelkplay e2e: passed"
