#!/usr/bin/env bash
# Shows a decoded frame in every blit style on an X server of its own (Xvfb) and compares
# screenshots of the window with the decoded frame. Usage: xvfb_pixels.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/../../scripts/xvfb.sh"
build="${1:?usage: xvfb_pixels.sh BUILD_DIR}"
for tool in Xvfb xwd convert xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "xvfb_pixels: $tool is missing"; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
start_xvfb "$work" 1024x768x24 || { echo "xvfb_pixels: Xvfb does not answer"; exit 1; }
xvfb=$xvfb_pid
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
SDL_VIDEODRIVER=x11 ZELK_DISPLAY_SCREENSHOT=1 \
  "$build/tests/zelk_tests" --gtest_filter='SdlDisplay.*'
