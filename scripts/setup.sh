#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing vdoc need,
# only those that are missing. Runs apt-get as root (directly or with sudo).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libpng-dev console-data
  xvfb xauth tmux
  clang libclang-rt-14-dev
  libmicrohttpd-dev nlohmann-json3-dev
  gpsd gpsd-clients ser2net chrony prometheus chromium curl
  scdoc systemd dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# console-data asks about keymaps during installation; the defaults are fine.
$sudo apt-get install -y -qq "${missing[@]}"
