#!/usr/bin/env bash
# The main job on the built-in example: set up, build, draw and sing the example clip with
# zelksynth, encode it with zelkenc, decode the movie with zelkdec and inspect it with zelkinfo.
# Everything lands in build/example/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" -DZELK_BUILD_TESTS=OFF -DZELK_BUILD_BENCH=OFF -DZELK_BUILD_TOOLS=ON
build="${BUILD_DIR:-$root/build}"
tools="$build/src/tools"
out="$build/example"
mkdir -p "$out"

echo "== zelksynth: the example clip (640x360, 25 fps, 6 s, stereo sound) =="
"$tools/zelksynth/zelksynth" "$out/example.y4m" "$out/example.wav"

echo "== zelkenc: the movie =="
"$tools/zelkenc/zelkenc" -o "$out/example.zlk" "$out/example.y4m" "$out/example.wav"

echo "== zelkdec: the movie decoded =="
decoded="$out/example-decoded"
"$tools/zelkdec/zelkdec" "$out/example.zlk" --y4m "$decoded.y4m" --wav "$decoded.wav"
# Same Y4M header and byte count: the picture size, rate and number of frames of the source. Same
# WAV header: its rate, channels and length.
if [ "$(head -n 1 "$decoded.y4m")" != "$(head -n 1 "$out/example.y4m")" ] ||
   [ "$(wc -c <"$decoded.y4m")" != "$(wc -c <"$out/example.y4m")" ]; then
  echo "example.sh: $decoded.y4m does not match the layout of $out/example.y4m" >&2
  exit 1
fi
if ! cmp -s -n 44 "$decoded.wav" "$out/example.wav"; then
  echo "example.sh: $decoded.wav does not match the format of $out/example.wav" >&2
  exit 1
fi
echo "wrote $decoded.y4m and $decoded.wav: the source clip's size, rate and length"

echo "== zelkinfo =="
"$tools/zelkinfo/zelkinfo" "$out/example.zlk"

echo "== zelkplay: the movie played =="
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${ZELKPLAY_HEADLESS:-}" ]; then
  echo "playing in a window on this display (Esc ends it)"
  "$tools/zelkplay/zelkplay" "$out/example.zlk"
else
  echo "no display: playing headless, the playback summary follows"
  ZELKPLAY_HEADLESS=1 "$tools/zelkplay/zelkplay" "$out/example.zlk" /S
fi
