#!/usr/bin/env bash
# The Windows display back ends under Wine on an X server of its own (Xvfb): the scripted-screen
# suites, then a decoded frame in each blit style, one style per process, compared with a
# screenshot of the X display. Usage: wine_pixels.sh WINDOWS_BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/../../scripts/xvfb.sh"
build="${1:?usage: wine_pixels.sh WINDOWS_BUILD_DIR}"
tests="$build/tests/zelk_tests.exe"
for tool in Xvfb xwd convert compare xdpyinfo wine wineboot wineserver winepath; do
  command -v "$tool" >/dev/null || { echo "wine_pixels: $tool is missing"; exit 1; }
done
work="$(mktemp -d)"
xvfb=""
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
stop() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT
start_xvfb "$work" 1024x768x24 || { echo "wine_pixels: Xvfb does not answer"; exit 1; }
xvfb=$xvfb_pid
wineboot -i >/dev/null 2>&1
# No window manager: closing windows must not wait for one. A crash must not start a debugger.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\AeDebug' /v Debugger /t REG_SZ /d nodebugger.exe /f >/dev/null 2>&1
wineserver -p || true  # keep one server for the many runs below

echo "== display suites on the scripted screen (Windows build) =="
wine "$tests" --gtest_filter='Display*' --gtest_brief=1

# style scale metric tolerance: the largest channel difference (PAE) 0 where nothing converts
# colours; the YUV surfaces are turned into RGB by Wine with a matrix and chroma filter that are
# not ours (seen: PAE 65 for YV12, 18 for YUY2/UYVY), so there the root-mean-square error (RMSE,
# levels of 255) must stay small: a missing or misplaced picture is far above it.
cases=("2 1 PAE 0" "2 2 PAE 0" "1 1 PAE 0" "9 1 PAE 0" "10 1 PAE 0" "6 1 RMSE 16"
       "7 1 RMSE 16" "8 1 RMSE 16" "3 1 - -" "4 1 - -" "5 1 - -")
failed=0
for c in "${cases[@]}"; do
  read -r style scale metric tolerance <<<"$c"
  dir="$work/shot-$style-$scale"
  mkdir -p "$dir"
  ZELK_DISPLAY_SHOT_DIR="$(winepath -w "$dir")" ZELK_DISPLAY_STYLE=$style ZELK_DISPLAY_SCALE=$scale \
    wine "$tests" --gtest_filter='WinDisplay.*' --gtest_brief=1 >"$dir/log" 2>&1 &
  run=$!
  for _ in $(seq 400); do
    [ -e "$dir/ready" ] || ! kill -0 "$run" 2>/dev/null && break
    sleep 0.05
  done
  result="failed to show"
  if [ -e "$dir/ready" ]; then
    sleep 0.3  # let Wine's presentation reach the X server
    read -r x y w h name <"$dir/place.txt"
    xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage ppm:"$dir/shown.ppm"
    if [ "$metric" = "-" ]; then
      result="opened and shown; not compared (Wine shows overlays only as the colour key)"
    else
      # compare prints "absolute (fraction)"; the fraction in levels of 255.
      fraction="$( (compare -metric "$metric" "$dir/shown.ppm" "$dir/reference.ppm" null: 2>&1 ||
        true) | sed -n 's/.*(\(.*\)).*/\1/p')"
      levels="$(awk -v p="${fraction:-1}" 'BEGIN { printf "%d", p * 255 + 0.5 }')"
      if [ "$levels" -le "$tolerance" ]; then
        result="$metric $levels levels (at most $tolerance)"
      else
        result="$metric $levels levels, more than $tolerance"
        failed=1
      fi
    fi
  else
    failed=1
  fi
  touch "$dir/done"
  wait "$run" || { result="$result; test failed: $(tail -n 5 "$dir/log" | tr '\n' ' ')"; failed=1; }
  echo "style $style at ${scale}x (${name:-?}): $result"
done

echo "== zelkshow plays a movie in a window (Windows build) =="
wine "$tests" --gtest_filter='Zelkshow*' --gtest_brief=1 || failed=1
exit $failed
