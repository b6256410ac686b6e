#!/bin/sh
# GNOME Shell headless for a test, run as root inside a mount namespace of its own
# (unshare -m): a private system bus, /run/systemd hidden so that the Shell uses its dummy login
# manager, and the Shell as USER on a session bus that admits every user (so that a test can show
# the extension refusing another one).
# Usage: gnome_shell_session.sh USER WORKDIR WAYLAND_NAME ENABLED_EXTENSIONS
# WORKDIR holds home/ (the Shell's $HOME, with the extension in it), run/ ($XDG_RUNTIME_DIR) and
# session.conf; the session bus's address is written to run/bus once it is up.
set -eu
user=$1 workdir=$2 wayland=$3 extensions=$4

mount -t tmpfs none /run/systemd
mkdir -p /run/dbus
mount -t tmpfs none /run/dbus
system_bus_pid=$(dbus-daemon --system --fork --print-pid)
# Killed with its process group, the script still ends the system bus, which left the group.
trap 'kill "$system_bus_pid" 2>/dev/null || true' EXIT
trap 'exit 0' TERM INT HUP

runuser -u "$user" -- env -i PATH="$PATH" HOME="$workdir/home" XDG_RUNTIME_DIR="$workdir/run" \
  NO_AT_BRIDGE=1 GSETTINGS_BACKEND=dconf \
  dbus-run-session --config-file="$workdir/session.conf" -- sh -c '
    gsettings set org.gnome.shell enabled-extensions "$1"
    gsettings set org.gnome.shell disable-user-extensions false
    gsettings set org.gnome.mutter dynamic-workspaces false
    gsettings set org.gnome.desktop.wm.preferences num-workspaces 3
    gsettings set org.gnome.desktop.interface toolkit-accessibility false
    echo "$DBUS_SESSION_BUS_ADDRESS" >"$XDG_RUNTIME_DIR/bus.new"
    mv "$XDG_RUNTIME_DIR/bus.new" "$XDG_RUNTIME_DIR/bus"
    exec gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x720 \
      --wayland-display "$2"' sh "$extensions" "$wayland"
