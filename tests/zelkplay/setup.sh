#!/usr/bin/env bash
# Installs what the player's end-to-end test needs on a fresh Debian machine: an X server and its
# tools, a PipeWire sound server with a null sink (never Debian's `pulseaudio` package, which pulls
# a codec collection), and the fonts of SDL's message boxes and of the statistics line.
set -euo pipefail
packages=(xvfb x11-utils x11-apps imagemagick xdotool xfonts-base fonts-dejavu-core dbus
          pipewire pipewire-pulse wireplumber pulseaudio-utils python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
