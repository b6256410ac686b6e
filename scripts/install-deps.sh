#!/usr/bin/env bash
# Installs the Debian packages scrollwick builds and tests with. Safe to run again: it only installs
# what is missing. Needs root (or sudo).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev libcli11-dev nlohmann-json3-dev
  libusb-1.0-0-dev umockdev libumockdev-dev
  libx11-dev libxtst-dev libxres-dev xvfb openbox
  libevdev-dev libxkbcommon-dev xkb-data
  libsystemd-dev dbus dbus-session-bus-common
  libglib2.0-bin gsettings-desktop-schemas dconf-service dconf-gsettings-backend
  libudev-dev
  scdoc groff-base dpkg-dev lintian file binutils
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
