# Sourced by the test scripts. start_xvfb FOLDER SCREEN starts an X server of the script's own
# (Xvfb on the first free display, screen geometry SCREEN such as 1024x768x24, its log and display
# number in FOLDER), waits until it answers, exports DISPLAY and sets xvfb_pid: the caller stops
# the server by that process id. Returns 1, with the server stopped again, when it does not answer.
start_xvfb() {
  local folder="$1" screen="$2"
  exec 3>"$folder/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  local _
  for _ in $(seq 100); do
    [ -s "$folder/display" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$folder/display")"
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  return 1
}
