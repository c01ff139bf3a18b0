#!/usr/bin/env bash
# Makes movies with the Linux zelksynth and zelkenc (the example clip, every file layout, alpha,
# grey, both sound transforms) and checks that zelkdec.exe under Wine gives exactly the bytes of
# the Linux zelkdec: the MD5 of the decoded pictures (and alpha) and the WAV of each track.
# Usage: compare-windows-decode.sh LINUX_TOOLS_DIR WINDOWS_TOOLS_DIR WORK_DIR
# Wine must be ready (WINEPREFIX, DISPLAY); test-windows.sh prepares it.
set -euo pipefail
linux="$1"
windows="$2"
work="$3"
mkdir -p "$work"
synth="$linux/zelksynth/zelksynth"
enc="$linux/zelkenc/zelkenc"
dec="$linux/zelkdec/zelkdec"
windec="$windows/zelkdec/zelkdec.exe"

# name, zelksynth options, zelkenc options
movies=(
  "example||"
  "layout-f|--size 96x64 --frames 30|--layout f"
  "layout-g|--size 96x64 --frames 30|--layout g"
  "layout-h|--size 96x64 --frames 30|--layout h"
  "layout-i|--size 100x70 --frames 30 --rate 30000/1001|--layout i --keyint 8"
  "alpha|--size 96x64 --frames 20|ALPHA"
  "grey|--size 96x64 --frames 20|--grey"
  "rdft|--size 64x48 --frames 25 --sample-rate 22050|--audio-variant rdft --audio-quality 40"
  "scaled|--size 64x48 --frames 12|--scale 4 --quality 20"
)

failed=0
for entry in "${movies[@]}"; do
  IFS='|' read -r name synth_opts enc_opts <<<"$entry"
  dir="$work/$name"
  mkdir -p "$dir"
  alpha=()
  if [ "$enc_opts" = "ALPHA" ]; then
    # shellcheck disable=SC2086
    "$synth" $synth_opts --alpha "$dir/a.y4m" "$dir/v.y4m" "$dir/s.wav" >/dev/null 2>&1
    enc_opts="--alpha $dir/a.y4m"
    alpha=(--alpha "$dir/alpha-out.y4m")
  else
    # shellcheck disable=SC2086
    "$synth" $synth_opts "$dir/v.y4m" "$dir/s.wav" >/dev/null 2>&1
  fi
  # shellcheck disable=SC2086
  "$enc" -q $enc_opts -o "$dir/m.zlk" "$dir/v.y4m" "$dir/s.wav"

  md5_linux="$("$dec" "$dir/m.zlk" --md5 "${alpha[@]}")"
  md5_windows="$(wine "$windec" "$dir/m.zlk" --md5 "${alpha[@]}")"
  two_threads="$(wine "$windec" "$dir/m.zlk" --md5 --threads 2 "${alpha[@]}")"
  "$dec" "$dir/m.zlk" --wav "$dir/linux.wav"
  wine "$windec" "$dir/m.zlk" --wav "$dir/windows.wav"
  if [ "$md5_linux" = "$md5_windows" ] && [ "$md5_linux" = "$two_threads" ] &&
     cmp -s "$dir/linux.wav" "$dir/windows.wav"; then
    echo "same: $name ($md5_linux, $(wc -c <"$dir/linux.wav") WAV bytes)"
  else
    echo "DIFFERENT: $name: md5 $md5_linux (Linux) $md5_windows (Windows) $two_threads" \
         "(Windows, 2 threads); WAV $(cmp "$dir/linux.wav" "$dir/windows.wav" 2>&1 || true)" >&2
    failed=1
  fi
done
exit "$failed"
