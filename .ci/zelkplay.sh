#!/usr/bin/env bash
# CI step of the player: its end-to-end test (Xvfb, a PipeWire null sink, xdotool) on the tools
# that scripts/test.sh built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tests/zelkplay/setup.sh"
BUILD_DIR="${BUILD_DIR:-$root/build}" bash "$root/tests/zelkplay/e2e.sh"
