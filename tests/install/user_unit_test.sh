#!/usr/bin/env bash
# The systemd user unit as installed: configured for the prefix it is installed into, it starts
# the installed host in live mode without a trace, and `systemd-analyze --user verify` finds
# nothing to say about it: every setting known, the host and /bin/kill there to run, the manual
# pages it names installed. Skipped (status 77) where systemd-analyze is not installed.
# Usage: user_unit_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake_command=$1 build_dir=$2
fail() { echo "user_unit_test: $*" >&2; exit 1; }
analyze=$(command -v systemd-analyze) ||
  { echo "user_unit_test: skipped: systemd-analyze is not installed (Debian: systemd)"; exit 77; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# A real prefix rather than a staging directory: the unit names the host where it is installed,
# and verify looks for it there.
"$cmake_command" --install "$build_dir" --prefix "$prefix/usr" >/dev/null
unit="$prefix/usr/lib/systemd/user/scrollwick-live.service"
[ -f "$unit" ] || fail "the unit is not installed"
grep -qx "ExecStart=$prefix/usr/bin/input_server live --trace none" "$unit" ||
  fail "the unit does not start the installed host in live mode without a trace: $(grep ^ExecStart= "$unit")"

# A user manager wants its runtime directory, which a container or a CI job without a login
# lacks; verify only reads units, so a fresh one will do.
mkdir -m 0700 "$prefix/runtime"
status=0
said=$(XDG_RUNTIME_DIR="$prefix/runtime" MANPATH="$prefix/usr/share/man" \
  "$analyze" --user verify "$unit" 2>&1) || status=$?
[ "$status" -eq 0 ] && [ -z "$said" ] ||
  fail "systemd-analyze --user verify (status $status) says:"$'\n'"$said"
echo "user_unit_test: $unit verifies cleanly"
