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
decoded="$out/example-decoded.y4m"
"$tools/zelkdec/zelkdec" "$out/example.zlk" --y4m "$decoded"
# Same header and byte count: the same picture size, rate and number of frames as the source.
if [ "$(head -n 1 "$decoded")" != "$(head -n 1 "$out/example.y4m")" ] ||
   [ "$(wc -c <"$decoded")" != "$(wc -c <"$out/example.y4m")" ]; then
  echo "example.sh: $decoded does not match the layout of $out/example.y4m" >&2
  exit 1
fi
echo "wrote $decoded: picture size, rate and frame count as in the source"

echo "== zelkinfo =="
"$tools/zelkinfo/zelkinfo" "$out/example.zlk"
