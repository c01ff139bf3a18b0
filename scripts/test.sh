#!/usr/bin/env bash
# Set up, build everything and run the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" -DZELK_BUILD_TESTS=ON -DZELK_BUILD_BENCH=ON -DZELK_BUILD_TOOLS=ON
build="${BUILD_DIR:-$root/build}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
