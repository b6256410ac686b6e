#!/bin/sh
# Fails, naming each, when any of the ELF files given needs a hardware library (libusb, libudev,
# libevdev, X or xkbcommon) directly: those belong to the backends' own targets, which only hosts
# and tests link, never the platform library or the add-on file.
# Usage: no_hardware_libraries.sh READELF FILE...
set -eu
readelf=$1
shift
hardware='^lib(usb|udev|evdev|X|xcb|xkbcommon|xkbregistry)'
found=0
for file in "$@"; do
  if [ ! -f "$file" ]; then
    echo "no such file: $file (build it first)" >&2
    exit 2
  fi
  needed=$("$readelf" -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
  if [ -z "$needed" ]; then
    echo "$file: no NEEDED entries read; is it a dynamically linked ELF file?" >&2
    exit 2
  fi
  for library in $needed; do
    if printf '%s\n' "$library" | grep -Eq "$hardware"; then
      echo "$(basename "$file") needs $library"
      found=1
    fi
  done
done
exit $found
