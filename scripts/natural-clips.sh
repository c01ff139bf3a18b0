#!/usr/bin/env bash
# The natural-content decoding benchmark: makes a 1080p clip of slow pans, zooms and cross-fades
# over photographs of Debian's plasma-workspace-wallpapers (our own generator, zelk_clipgen),
# encodes it with zelkenc, and runs zelk_vs_vp8 on it (libvpx's VP8 decoder at the same Y-PSNR,
# both decoders in one process, in turn), then the skip-only benchmark.
#   bash scripts/natural-clips.sh [QUALITY]      (zelkenc --quality, default 60)
# Clips go to $BUILD_DIR/natural (default build/natural) and are made only once.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$build/natural"
quality="${1:-60}"
frames=250

bash "$root/scripts/setup-bench.sh"
[ -x "$build/bench/zelk_vs_vp8" ] || bash "$root/scripts/build.sh"
mkdir -p "$out"

photos=()
for name in BytheWater FallenLeaf Path EveningGlow Kite; do
  ppm="$out/$name.ppm"
  [ -s "$ppm" ] || convert "/usr/share/wallpapers/$name/contents/images/2560x1600.jpg" -strip "ppm:$ppm"
  photos+=("$ppm")
done
[ -s "$out/natural.y4m" ] || "$build/bench/zelk_clipgen" "$out/natural.y4m" "$frames" "${photos[@]}"
movie="$out/natural-q$quality.zlk"
[ -s "$movie" ] || "$build/src/tools/zelkenc/zelkenc" -q --quality "$quality" -o "$movie" "$out/natural.y4m"

"$build/bench/zelk_vs_vp8" "$out/natural.y4m" "$movie"
"$build/bench/zelk_bench" --benchmark_filter='BM_SkipOnlyAgainstMemcpy'
