#!/usr/bin/env bash
# The Windows sound back ends end to end under Wine: the same 30 s movie as sound-ci.sh plays
# through DirectSound, waveOut and XAudio2 (zelkplaysound.exe) into a PipeWire null sink, whose
# monitor must hold exactly what zelkdec decodes. Usage: sound-wine.sh WINDOWS_BUILD_DIR, with
# BUILD_DIR (default build/) holding the Linux tools that make the movie. Wine's own audio path
# starves more easily than a native one on a busy machine, so it may play more short silences in
# the middle (SOUND_ALLOWED_GAPS, default 40); lost, changed or reordered sound always fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
windows="${1:?usage: sound-wine.sh WINDOWS_BUILD_DIR}"
build="${BUILD_DIR:-$root/build}"
tools="$build/src/tools"
player="$windows/examples/zelkplaysound.exe"
source "$root/scripts/sound-server.sh"
sound_server_install

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  sound_server_stop
  rm -rf "$work"
}
trap cleanup EXIT

"$tools/zelksynth/zelksynth" --size 160x96 --seconds 30 "$work/movie.y4m" "$work/movie.wav" >/dev/null
"$tools/zelkenc/zelkenc" -q --preset fast -o "$work/movie.zlk" "$work/movie.y4m" "$work/movie.wav"
"$tools/zelkdec/zelkdec" "$work/movie.zlk" --wav "$work/decoded.wav"

sound_server_start
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\AeDebug' /v Debugger /t REG_SZ /d nodebugger.exe /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d pulse /f >/dev/null 2>&1
wineserver -p || true
status=0
for backend in ${SOUND_WINE_BACKENDS:-dsound waveout xaudio2}; do
  echo "== sound under Wine: $backend back end into the null sink =="
  python3 "$root/scripts/sound_e2e.py" --backend "$backend" --movie "$work/movie.zlk" \
    --ref "$work/decoded.wav" --out "$work/$backend" --allowed-gaps "${SOUND_ALLOWED_GAPS:-40}" \
    wine "$player" || status=1
done
exit $status
