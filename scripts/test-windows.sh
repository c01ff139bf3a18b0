#!/usr/bin/env bash
# Cross-builds the Windows binaries, runs the whole unit-test suite as a Windows program under
# Wine, and checks that zelkdec.exe decodes movies exactly as the Linux zelkdec does (--md5 of the
# pictures and alpha, --wav of the sound). Headless: a fresh Wine prefix, an Xvfb display and a
# wineserver of its own, all stopped at the end. Needs the Linux tools built (scripts/build.sh)
# for the comparison; BUILD_DIR names that build (default build/), WIN_BUILD_DIR the Windows one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="${BUILD_DIR:-$root/build}"
windows="${WIN_BUILD_DIR:-$root/build-windows}"
BUILD_DIR="$windows" bash "$root/scripts/build-windows.sh"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  # Only what this script started: its wineserver (by prefix) and its X server (by process id).
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An X display of our own: the first free number from 140 on. Wine needs DISPLAY set before its
# wineserver starts, or window creation fails until the server is killed.
for n in $(seq 140 199); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    xdpyinfo -display ":$n" >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if xdpyinfo -display ":$n" >/dev/null 2>&1; then
    export DISPLAY=":$n"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$xvfb_pid" ] || { echo "test-windows.sh: no X display could be started" >&2; exit 1; }

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "== Wine prefix =="
wineboot -i >/dev/null 2>&1
# A crash must never pass for success: with no debugger to start, a crashed program exits with
# a failure code every time. No window manager: windows close at once instead of after 2 s.
wine reg add 'HKCU\Software\Wine\AeDebug' /v Debugger /d 'no-such-debugger.exe' /f >/dev/null
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
  /d 'no-such-debugger.exe' /f >/dev/null
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f >/dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
# One server for every process that follows (10 ms a start instead of seconds), once the
# server that the set-up started has gone.
wineserver -w
wineserver -p
# The prefix's own services start with the first program and keep its output open: start them
# now, so that no later program's output (ctest's test listing) waits for them.
wine cmd /c exit >/dev/null 2>&1 </dev/null

echo "== unit tests under Wine =="
# One process per test, as on Linux, at most four at a time: with many more, Wine on a loaded
# machine has been seen to leave every program waiting for its server. A test that misses its
# timing once (Wine's timers are coarse under load) gets one more run.
jobs="$(nproc 2>/dev/null || echo 2)"
[ "$jobs" -gt 4 ] && jobs=4
ctest --test-dir "$windows" -j "$jobs" --output-on-failure --repeat until-pass:2

echo "== zelkdec.exe against zelkdec =="
bash "$root/scripts/compare-windows-decode.sh" "$linux/src/tools" "$windows/src/tools" "$work/movies"

echo "== platform costs: Windows build under Wine against Linux (ns per call; Wine is no speed reference) =="
if [ -x "$linux/bench/zelk_platform_timing" ] && [ -f "$windows/bench/zelk_platform_timing.exe" ]; then
  wine "$windows/bench/zelk_platform_timing.exe" >"$work/timing-windows.txt"
  "$linux/bench/zelk_platform_timing" >"$work/timing-linux.txt"
  awk 'NR == FNR { linux[$1] = $2; next }
       { printf "%-28s %10.1f %10.1f %8.2fx\n", $1, $2, linux[$1], $2 / linux[$1] }' \
    "$work/timing-linux.txt" "$work/timing-windows.txt"
fi
