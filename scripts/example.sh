#!/usr/bin/env bash
# The main job on the built-in example: set up, build, write a small example movie and inspect it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" -DZELK_BUILD_TESTS=OFF -DZELK_BUILD_BENCH=OFF
build="${BUILD_DIR:-$root/build}"
out="$build/example.zlk"
"$build/src/tools/zelkenc/zelkenc" --example "$out"
"$build/src/tools/zelkinfo/zelkinfo" "$out"
