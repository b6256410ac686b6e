#!/usr/bin/env bash
# The settings application as installed: its install rules alone (into a staging directory, as a
# package build does), a desktop entry that desktop-file-validate passes and whose icon is there,
# and a program that runs from where it is installed, needing nothing of the build tree.
# Usage: install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake_command=$1 build_dir=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "settings install_test: $*" >&2; exit 1; }

DESTDIR="$stage" "$cmake_command" -DCMAKE_INSTALL_PREFIX=/usr \
  -P "$build_dir/tools/settings/cmake_install.cmake" >/dev/null
for file in usr/bin/scrollwick-settings usr/share/applications/scrollwick-settings.desktop \
    usr/share/icons/hicolor/scalable/apps/scrollwick-settings.svg; do
  [ -f "$stage/$file" ] || fail "$file is not installed"
done
[ -f "$build_dir/packaging/man/scrollwick-settings.1.gz" ] || fail "the manual page is not built"

entry="$stage/usr/share/applications/scrollwick-settings.desktop"
command -v desktop-file-validate >/dev/null ||
  fail "desktop-file-validate is not installed (scripts/install-deps.sh installs desktop-file-utils)"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$stage/usr/bin/${exec_line%% *}" ] || fail "the entry runs $exec_line, which is not installed"
[ -f "$stage/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon"

# From a copy away from the build tree, where no build path leads back to it.
program="$stage/usr/bin/scrollwick-settings"
if readelf -d "$program" | grep -q 'NEEDED.*scrollwick'; then
  fail "the program needs a library of the build: $(readelf -d "$program" | grep NEEDED)"
fi
"$program" --help | grep -q -- '--file FILE' || fail "the installed program does not run"
echo "settings install_test: installed into $stage"
