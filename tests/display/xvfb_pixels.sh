#!/usr/bin/env bash
# Shows a decoded frame in every blit style on an X server of its own (Xvfb) and compares
# screenshots of the window with the decoded frame. Usage: xvfb_pixels.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: xvfb_pixels.sh BUILD_DIR}"
for tool in Xvfb xwd convert xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "xvfb_pixels: $tool is missing"; exit 1; }
done
work="$(mktemp -d)"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
display=":$(head -n1 "$work/display")"
for _ in $(seq 100); do
  xdpyinfo -display "$display" >/dev/null 2>&1 && break
  sleep 0.05
done
DISPLAY="$display" SDL_VIDEODRIVER=x11 ZELK_DISPLAY_SCREENSHOT=1 \
  "$build/tests/zelk_tests" --gtest_filter='SdlDisplay.*'
