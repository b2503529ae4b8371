#!/usr/bin/env bash
# Installs what building, running and testing the installer need on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-qpa-plugins qt6-gtk-platformtheme libgl-dev
  pkexec polkitd
  xvfb xauth xdotool xclip x11-utils imagemagick fonts-dejavu-core
  python3 python3-pyatspi at-spi2-core dbus-x11
  rsync desktop-file-utils
  cups cups-client cups-pk-helper libcups2-dev zlib1g-dev
  libglib2.0-bin thunar
  ansible-core debootstrap
  clang libclang-rt-14-dev # the fuzz targets: clang and its libFuzzer
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
# The medium's test asks apt what a stock desktop installs, which takes apt's lists.
lists=(/var/lib/apt/lists/*_Packages*)
if [ "${#missing[@]}" -gt 0 ] || [ ! -e "${lists[0]}" ]; then
  "${sudo[@]}" apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
