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
  # The window managers the X11 tests also run under; xfwm4 reads its settings from xfconfd on a
  # session bus of the test's own, which gdbus waits for.
  xfwm4 xfconf dbus-daemon libglib2.0-bin fluxbox icewm
  libevdev-dev libxkbcommon-dev xkb-data
  libxkbcommon-x11-dev libxkbregistry-dev x11-xkb-utils
  libglib2.0-dev libglib2.0-bin gsettings-desktop-schemas dconf-service dconf-gsettings-backend
  libsystemd-dev dbus dbus-session-bus-common
  libglib2.0-bin gsettings-desktop-schemas dconf-service dconf-gsettings-backend
  libudev-dev
  scdoc groff-base dpkg-dev lintian file binutils
  # The documentation's commands are run by a script, some on an X session it starts.
  python3 x11-utils
  # systemd-analyze checks the user unit; it looks up the unit's manual pages with man and its
  # ExecReload's /bin/kill.
  systemd man-db procps
  # The KDE desktop's tests: a headless KWin, and a few lines of GTK 4 for its windows (foot 1.13
  # divides by the virtual output's unknown size and crashes).
  kwin-wayland python3-gi gir1.2-gtk-4.0
  # The settings application (gtkmm 4), its icon and its desktop entry's check.
    libgtkmm-4.0-dev librsvg2-common desktop-file-utils
  # The Wayland desktops' tests: a headless sway and a headless GNOME Shell with scrollwick's
  # extension (each run as an unprivileged account the tests make), and foot as their client.
  sway gnome-shell foot
  # The wlroots desktop: libwayland-client and wayland-scanner to build it, weston headless as the
  # compositor without the wlroots window list in its tests.
  libwayland-dev libwayland-bin wayland-protocols weston
  # i3 under Xvfb, the other window manager the sway desktop speaks to.
  i3-wm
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
