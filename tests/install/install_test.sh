#!/usr/bin/env bash
# Installs the build tree into a staging directory, as a package build does (DESTDIR), and runs
# the installed host: it must find its add-on, its platform library and its demo where they are
# installed, with nothing from the build tree.
# Then CPack builds the .deb, which must hold the same files.
# Usage: install_test.sh CMAKE CPACK BUILD_DIR EXAMPLES_DIR
set -euo pipefail
cmake_command=$1 cpack_command=$2 build_dir=$3 examples_dir=$4
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

DESTDIR="$stage" "$cmake_command" --install "$build_dir" --prefix /usr >/dev/null

for file in usr/bin/input_server usr/lib/scrollwick/scrollwick \
    usr/lib/scrollwick/libscrollwick_platform.so usr/share/scrollwick/demo.scenario \
    usr/lib/udev/rules.d/70-scrollwick.rules usr/lib/udev/rules.d/71-scrollwick-input.rules \
    usr/lib/udev/rules.d/71-scrollwick-uinput.rules \
    usr/lib/modules-load.d/scrollwick-uinput.conf \
    usr/share/X11/xorg.conf.d/50-scrollwick-virtual-pointer.conf \
    usr/lib/systemd/user/scrollwick-live.service \
    usr/share/man/man1/input_server.1 usr/share/man/man5/scrollwick-settings.5; do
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

# The checker reads the default settings of live mode's boot directory as clean.
printf '0\n1\n2\n0\n0\n' >"$stage/settings"
"$host" check -q "$stage/settings" || fail "the checker warned about clean settings"
(cd "$build_dir" && "$cpack_command" -B "$stage/package" >"$stage/cpack.log" 2>&1) ||
  { cat "$stage/cpack.log" >&2; fail "cpack did not build the package"; }
deb=$(ls "$stage"/package/scrollwick_*.deb)
dpkg-deb -c "$deb" >"$stage/contents"
for file in usr/bin/input_server usr/lib/scrollwick/scrollwick usr/share/man/man1/input_server.1 \
    usr/lib/systemd/user/scrollwick-live.service; do
  grep -q " ./$file\$" "$stage/contents" || fail "the package lacks $file"
done
dpkg-deb -f "$deb" Depends | grep -q libusb || fail "the package does not depend on libusb"

echo "install_test: installed into $stage and ran the installed host"
