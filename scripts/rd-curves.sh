#!/usr/bin/env bash
# The encoder's rate-distortion measurement: bytes against Y-PSNR on the natural-content clip
# (scripts/natural-clips.sh makes it from photographs with our own generator) for zelkenc's
# encoder at every preset, libtheora's encoder at its best search and libvpx's VP8 encoder, each
# decoded by its own decoder; the byte ratio at equal PSNR interpolated from the curves; and the
# encode speed at 1, 2 and 4 threads (the same movie at every count).
#   bash scripts/rd-curves.sh [FRAMES]      (the clip's first FRAMES pictures, default 50)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$build/natural"
frames="${1:-50}"

bash "$root/scripts/setup-bench.sh"
[ -x "$build/bench/zelk_rd_curves" ] || bash "$root/scripts/setup.sh"
[ -x "$build/bench/zelk_rd_curves" ] || bash "$root/scripts/build.sh"
mkdir -p "$out"
photos=()
for name in BytheWater FallenLeaf Path EveningGlow Kite; do
  ppm="$out/$name.ppm"
  [ -s "$ppm" ] || convert "/usr/share/wallpapers/$name/contents/images/2560x1600.jpg" -strip "ppm:$ppm"
  photos+=("$ppm")
done
[ -s "$out/natural.y4m" ] || "$build/bench/zelk_clipgen" "$out/natural.y4m" 250 "${photos[@]}"
"$build/bench/zelk_rd_curves" "$out/natural.y4m" "$frames"
