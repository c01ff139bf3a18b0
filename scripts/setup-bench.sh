#!/usr/bin/env bash
# What the natural-content benchmark needs beyond scripts/setup.sh: the photographs and the tool
# that turns them into PPM files. Safe to run again.
set -euo pipefail
source "$(dirname "$0")/apt-install.sh"
packages=(plasma-workspace-wallpapers imagemagick)
apt_install_missing "${packages[@]}"
