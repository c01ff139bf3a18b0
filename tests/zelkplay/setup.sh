#!/usr/bin/env bash
# Installs what the player's end-to-end test needs on a fresh Debian machine: an X server and its
# tools, a PipeWire sound server with a null sink (never Debian's `pulseaudio` package, which pulls
# a codec collection), and the fonts of SDL's message boxes and of the statistics line.
set -euo pipefail
source "$(dirname "$0")/../../scripts/apt-install.sh"
packages=(xvfb x11-utils x11-apps imagemagick xdotool xfonts-base fonts-dejavu-core dbus
          pipewire pipewire-pulse wireplumber pulseaudio-utils python3)
apt_install_missing "${packages[@]}"
