#!/usr/bin/env bash
# CI step of the player: its end-to-end test (Xvfb, a PipeWire null sink, xdotool) on the tools
# that scripts/test.sh built, then its headless part (damaged and missing files, unknown
# switches, a whole play) once more with the player built with ASan + UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/tests/zelkplay/setup.sh"
BUILD_DIR="$build" bash "$root/tests/zelkplay/e2e.sh"

asan="$root/build-asan-player"
cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DZELK_SANITIZE=ON -DZELK_BUILD_TESTS=OFF \
  -DZELK_BUILD_BENCH=OFF -DZELK_BUILD_TOOLS=ON -DZELK_WERROR="$([ "${CI:-}" = true ] && echo ON || echo OFF)" >/dev/null
cmake --build "$asan" --target zelkplay -j "$(nproc 2>/dev/null || echo 2)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ZELKPLAY="$asan/src/tools/zelkplay/zelkplay" ZELKPLAY_E2E_HEADLESS_ONLY=1 BUILD_DIR="$build" \
  bash "$root/tests/zelkplay/e2e.sh"
