# Sourced by the sound tests: starts a PipeWire sound server (PulseAudio protocol) with a null
# sink "zelknull" at 44100 Hz in a runtime folder of its own, and stops it again on exit.
# Never Debian's pulseaudio package: it pulls a codec collection.
# After sourcing: XDG_RUNTIME_DIR and PULSE_SERVER point at the server; SOUND_SERVER_PGID is its
# process group.
sound_server_install() {
  local need=()
  for p in pipewire pipewire-pulse wireplumber pulseaudio-utils dbus; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
  [ ${#need[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${need[@]}"
}

sound_server_stop() {
  if [ -n "${SOUND_SERVER_PGID:-}" ]; then
    kill -- "-$SOUND_SERVER_PGID" 2>/dev/null || true
    SOUND_SERVER_PGID=""
  fi
  [ -n "${SOUND_SERVER_DIR:-}" ] && rm -rf "$SOUND_SERVER_DIR"
  return 0
}

sound_server_start() {
  SOUND_SERVER_DIR="$(mktemp -d)"
  chmod 700 "$SOUND_SERVER_DIR"
  export XDG_RUNTIME_DIR="$SOUND_SERVER_DIR"
  mkdir -p "$SOUND_SERVER_DIR/conf/pipewire/pipewire.conf.d"
  # The graph runs at the sink's rate, so nothing is resampled on the way to the recording.
  printf 'context.properties = {\n  default.clock.rate = 44100\n  default.clock.allowed-rates = [ 44100 ]\n}\n' \
    >"$SOUND_SERVER_DIR/conf/pipewire/pipewire.conf.d/rate.conf"
  XDG_CONFIG_HOME="$SOUND_SERVER_DIR/conf" setsid dbus-run-session -- \
    sh -c 'pipewire & sleep 0.3; wireplumber & pipewire-pulse & wait' >"$SOUND_SERVER_DIR/server.log" 2>&1 &
  SOUND_SERVER_PGID=$!
  export PULSE_SERVER="unix:$SOUND_SERVER_DIR/pulse/native"
  local i
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || { echo "sound server did not start" >&2; cat "$SOUND_SERVER_DIR/server.log" >&2; return 1; }
  # The server answers before it can load modules; try for a while.
  for i in $(seq 1 50); do
    pactl load-module module-null-sink sink_name=zelknull rate=44100 channels=2 >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl set-default-sink zelknull
}
