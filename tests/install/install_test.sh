#!/usr/bin/env bash
# Installs the build tree into a staging directory, as a package build does (DESTDIR), and runs
# the installed host: it must find its add-on, its platform library and its demo where they are
# installed, with nothing from the build tree.
# Then CPack builds the .deb, which must hold the same files, and its debug-symbols package; with
# a maintainer configured and lintian there, both must be lintian-clean at error and warning level.
# Usage: install_test.sh CMAKE CPACK BUILD_DIR EXAMPLES_DIR MAINTAINER SANITIZERS
set -euo pipefail
cmake_command=$1 cpack_command=$2 build_dir=$3 examples_dir=$4 maintainer=${5:-} sanitizers=${6:-}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

DESTDIR="$stage" "$cmake_command" --install "$build_dir" --prefix /usr >/dev/null
# The add-on's folder: the architecture's library folder on a multiarch system.
addon_dir=$(cd "$stage" && { ls -d usr/lib/*/scrollwick usr/lib/scrollwick 2>/dev/null || true; } | head -n 1)
[ -n "$addon_dir" ] || fail "the add-on's folder is not installed"

for file in usr/bin/input_server $addon_dir/scrollwick \
    $addon_dir/libscrollwick_platform.so usr/share/scrollwick/demo.scenario \
    usr/lib/udev/rules.d/70-scrollwick.rules usr/lib/udev/rules.d/71-scrollwick-input.rules \
    usr/lib/udev/rules.d/71-scrollwick-uinput.rules \
    usr/lib/modules-load.d/scrollwick-uinput.conf \
    usr/share/X11/xorg.conf.d/50-scrollwick-virtual-pointer.conf \
    usr/lib/systemd/user/scrollwick-live.service \
    usr/share/dbus-1/interfaces/org.scrollwick.Live1.xml \
    usr/share/gnome-shell/extensions/scrollwick@scrollwick.invalid/metadata.json \
    usr/share/gnome-shell/extensions/scrollwick@scrollwick.invalid/extension.js \
    usr/share/gnome-shell/extensions/scrollwick@scrollwick.invalid/org.scrollwick.GnomeShell1.xml \
    usr/share/man/man1/input_server.1.gz usr/share/man/man5/scrollwick-settings.5.gz \
    usr/share/man/man1/clr.1.gz usr/share/man/man1/spctrl.1.gz usr/share/doc/scrollwick/copyright \
    usr/share/doc/scrollwick/changelog.gz; do
  [ -f "$stage/$file" ] || fail "$file is not installed"
done
grep -q '^ExecStart=/usr/bin/input_server live ' "$stage/usr/lib/systemd/user/scrollwick-live.service" ||
  fail "the user unit does not start the installed host in live mode"

host="$stage/usr/bin/input_server"
# The demo and the add-on are found from where the host is installed.
"$host" --dry-run >"$stage/demo.trace" || fail "the installed host did not run the demo"
diff -u "$examples_dir/expected/demo.trace" "$stage/demo.trace" || fail "the demo's trace differs"
"$host" run --dry-run --format json "$examples_dir/buttons.scenario" >"$stage/buttons.jsonl" ||
  fail "the installed host did not run buttons.scenario"
diff -u "$examples_dir/expected/buttons.jsonl" "$stage/buttons.jsonl" ||
  fail "the JSON trace of buttons.scenario differs"

# The checker reads the settings of a first live run as clean.
printf '0\n1\n2\n22\n21\n' >"$stage/settings"
"$host" check -q "$stage/settings" || fail "the checker warned about clean settings"
contact=()
[ -n "$maintainer" ] || contact=(-D "CPACK_PACKAGE_CONTACT=nobody <nobody@example.org>")
(cd "$build_dir" && "$cpack_command" "${contact[@]}" -B "$stage/package" >"$stage/cpack.log" 2>&1) ||
  { cat "$stage/cpack.log" >&2; fail "cpack did not build the package"; }
deb=$(ls "$stage"/package/scrollwick_*.deb)
dpkg-deb -c "$deb" >"$stage/contents"
for file in usr/bin/input_server $addon_dir/scrollwick usr/share/man/man1/input_server.1.gz \
    usr/lib/systemd/user/scrollwick-live.service \
    usr/share/gnome-shell/extensions/scrollwick@scrollwick.invalid/extension.js; do
  grep -q " ./$file\$" "$stage/contents" || fail "the package lacks $file"
done
dpkg-deb -f "$deb" Depends | grep -q libusb || fail "the package does not depend on libusb"
for binary in usr/bin/input_server $addon_dir/scrollwick; do
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "./$binary" >"$stage/binary"
  readelf -S "$stage/binary" | grep -q '\.debug_info' && fail "$binary is not stripped"
done
ddeb=$(ls "$stage"/package/scrollwick-dbgsym_*.ddeb) || fail "no debug-symbols package"

if [ -z "$maintainer" ] || [ -n "$sanitizers" ]; then
  echo "install_test: lintian not run (a package needs a maintainer configured, SCROLLWICK_MAINTAINER, and a build without sanitizers)"
elif ! command -v lintian >/dev/null; then
  fail "lintian is not installed (scripts/install-deps.sh installs it)"
else
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" "$ddeb" ||
    fail "lintian finds fault with the packages"
fi

echo "install_test: installed into $stage and ran the installed host"
