#!/usr/bin/env python3
"""Every command the documentation shows, as a reader would type it.

The shell blocks of README.md and docs/*.md are read line by line. A command of the host's
(input_server, as built) is run in a scratch directory of its own per block, with a scratch HOME
and XDG folders, so a block's later lines see what its earlier ones made (a recording, then its
replay). Live mode runs until it has said its choices, then gets SIGTERM and must exit 0; a
command that needs an X session gets one of its own (Xvfb and openbox). Every other command must
exit 0 too. What cannot run here (sudo, the user's systemd, a real /dev/uinput) is not run, but
every file of the repository it names must be there, and the script says what it left out. A
command of the project's scripts must be one CI runs, or the test names it.

Every settings file the documentation offers (an ```intelliMouse block) must pass `input_server
check` with no warning.

Usage: docs_commands_test.py SOURCE_DIR HOST_BINARY
"""
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE, HOST = sys.argv[1], sys.argv[2]
SYSTEM = ("sudo", "systemctl", "journalctl", "dbus-update-activation-environment", "udevadm",
          "kill", "busctl", "gsettings", "swaymsg", "dconf", "dpkg", "apt", "usermod", "cd")
# The scripts CI runs (.ci/run), and the build commands its scripts run.
CI = open(os.path.join(SOURCE, ".ci/run")).read()
failures = []
left_out = []


def documents():
    paths = [os.path.join(SOURCE, "README.md")]
    docs = os.path.join(SOURCE, "docs")
    if os.path.isdir(docs):
        paths += sorted(os.path.join(docs, name) for name in os.listdir(docs)
                        if name.endswith(".md"))
    return paths


def shell_blocks(path):
    """Each ```sh block as its command lines (comments and continuations resolved)."""
    blocks, block, inside = [], None, False
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not inside and line.strip() == "```sh":
            inside, block = True, []
        elif inside and line.strip() == "```":
            inside = False
            blocks.append(block)
        elif inside:
            if block and block[-1].endswith("\\"):
                block[-1] = block[-1][:-1] + line.strip()
            else:
                block.append(line)
    return [[uncommented(line) for line in b if uncommented(line)] for b in blocks]


def check_settings_examples(path):
    """A settings file the documentation offers is one the checker finds nothing wrong with."""
    name = os.path.relpath(path, SOURCE)
    for example in settings_examples(path):
        checked = subprocess.run([HOST, "check", "-"], input=example, capture_output=True,
                                 text=True)
        if checked.returncode != 0:
            failures.append(f"{name}: the settings example\n{example}  gets: {checked.stdout}")


def settings_examples(path):
    """Each ```intelliMouse block: a settings file as the documentation shows one."""
    examples, example, inside = [], None, False
    for line in open(path, encoding="utf-8"):
        if not inside and line.strip() == "```intelliMouse":
            inside, example = True, ""
        elif inside and line.strip() == "```":
            inside = False
            examples.append(example)
        elif inside:
            example += line
    return examples


def uncommented(line):
    """The line without a trailing # comment outside quotes."""
    quote = None
    for at, char in enumerate(line):
        if quote:
            if char == quote:
                quote = None
        elif char in "'\"":
            quote = char
        elif char == "#" and (at == 0 or line[at - 1] in " \t"):
            return line[:at].rstrip()
    return line.rstrip()


def repository_paths(command):
    return [word for word in shlex.split(command, posix=True)
            if re.match(r"^(packaging|examples|scripts|man|tools|host|src|tests)/", word)]


class XSession:
    """Xvfb with openbox, for the commands that act on an X session."""

    def __init__(self, scratch):
        self.processes = []
        read, write = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        with os.fdopen(read) as display:
            self.display = ":" + display.readline().strip()
        environment = dict(os.environ, DISPLAY=self.display, XDG_CONFIG_HOME=scratch,
                           XDG_CACHE_HOME=scratch)
        self.processes.append(subprocess.Popen(["openbox"], env=environment,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            probe = subprocess.run(["xprop", "-root", "-display", self.display,
                                    "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
            if "window id" in probe.stdout:
                return
            time.sleep(0.05)
        raise RuntimeError("openbox did not start on " + self.display)

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            process.wait(timeout=10)


def run_host_command(command, scratch, environment):
    live = re.search(r"\blive\b", command) or (
        re.search(r"--usb (evdev|libusb)", command) and "--list-devices" not in command)
    line = command.replace("build/default/bin/input_server", shlex.quote(HOST))
    errors = os.path.join(scratch, "stderr")
    with open(os.path.join(scratch, "stdout"), "w") as out, open(errors, "w") as err:
        process = subprocess.Popen(["bash", "-c", line], cwd=scratch, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                   start_new_session=True)
        if live:
            # Until it has said what it uses, then ended as the user ends it.
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and process.poll() is None:
                if "input_server: live mode:" in open(errors).read():
                    break
                time.sleep(0.05)
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        try:
            status = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            status = process.wait()
    if status != 0:
        failures.append(f"{command}\n  exit {status}\n  {open(errors).read().strip()[-600:]}")


def main():
    x_session = None
    commands = 0
    with tempfile.TemporaryDirectory() as root:
        for document in documents():
            check_settings_examples(document)
            name = os.path.relpath(document, SOURCE)
            for number, block in enumerate(shell_blocks(document)):
                scratch = os.path.join(root, f"{os.path.basename(name)}-{number}")
                home = os.path.join(scratch, "home")
                os.makedirs(home)
                os.symlink(os.path.join(SOURCE, "examples"), os.path.join(scratch, "examples"))
                environment = {key: value for key, value in os.environ.items()
                               if not key.startswith(("XDG_", "DISPLAY", "WAYLAND"))}
                # An installed host is on PATH; here the one built is.
                environment.update(HOME=home, XDG_RUNTIME_DIR=scratch, TMPDIR=scratch,
                                   PATH=os.path.dirname(HOST) + os.pathsep + os.environ["PATH"])
                for command in block:
                    first = shlex.split(command)[0].lstrip("(")
                    for path in repository_paths(command):
                        if not os.path.exists(os.path.join(SOURCE, path)):
                            failures.append(f"{name}: {command}\n  names {path}, which is not there")
                    if first in SYSTEM or first.startswith("sudo"):
                        left_out.append(f"{name}: {command} (changes the system or the session)")
                    elif first.startswith("scripts/"):
                        if first not in CI and first != "scripts/install-deps.sh":
                            left_out.append(f"{name}: {command} (not run by CI)")
                    elif first in ("cmake", "ctest", "cpack") or command.startswith("(cd build"):
                        left_out.append(f"{name}: {command} (what scripts/test.sh runs)")
                    elif "scrollwick-settings" in first:
                        left_out.append(f"{name}: {command} (a window: tests/settings drive it)")
                    elif "input_server" in command:
                        if "--deliver uinput" in command:
                            left_out.append(f"{name}: {command} (needs a real /dev/uinput)")
                            continue
                        local = dict(environment)
                        if "x11" in command:
                            if x_session is None:
                                x_session = XSession(root)
                            local["DISPLAY"] = x_session.display
                        commands += 1
                        run_host_command(command, scratch, local)
                    else:
                        failures.append(f"{name}: {command}\n  is not a command this test knows")
        if x_session:
            x_session.close()
    for line in left_out:
        print("not run:", line)
    print(f"{commands} commands of the host run")
    for failure in failures:
        print("FAILED:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
