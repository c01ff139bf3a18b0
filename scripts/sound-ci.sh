#!/usr/bin/env bash
# Sound end to end on real devices: a 30 s movie made by our own tools plays through the public
# interface into a PipeWire null sink; the sink's monitor must hold exactly the sound that
# zelkdec decodes, and the picture/sound offset is reported. Uses BUILD_DIR (default build/)
# with the tools and examples built. A sound server starved by a busy machine may play a few short
# silences in the middle (SOUND_ALLOWED_GAPS, default 3, are reported but pass); lost, changed or
# reordered sound always fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
tools="$build/src/tools"
source "$root/scripts/sound-server.sh"
sound_server_install

work="$(mktemp -d)"
cleanup() {
  sound_server_stop
  rm -rf "$work"
}
trap cleanup EXIT

"$tools/zelksynth/zelksynth" --size 160x96 --seconds 30 "$work/movie.y4m" "$work/movie.wav" >/dev/null
"$tools/zelkenc/zelkenc" -q --preset fast -o "$work/movie.zlk" "$work/movie.y4m" "$work/movie.wav"
"$tools/zelkdec/zelkdec" "$work/movie.zlk" --wav "$work/decoded.wav"

sound_server_start
echo "== sound: sdl2 back end into the null sink =="
python3 "$root/scripts/sound_e2e.py" --backend sdl2 --movie "$work/movie.zlk" \
  --ref "$work/decoded.wav" --out "$work/sdl2" --allowed-gaps "${SOUND_ALLOWED_GAPS:-3}" \
  "$build/examples/zelkplaysound"
