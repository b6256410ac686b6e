/*
 * Runs weston as a child process in a scratch directory of its own and waits until its socket
 * appears. The constructor goes through account, directory, process and socket in that order; a
 * step that fails returns early with socket_ still empty, which is how callers tell that there is
 * no compositor. The destructor ends the child before it removes the directory the child uses.
 */
#include "wayland/HeadlessWeston.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "support/ChildProcesses.h"

namespace wayland_testing {

HeadlessWeston::HeadlessWeston() {
  const std::optional<test_support::Account> account = test_support::CompositorAccount(error_);
  if (!account) return;
  // An array rather than a literal, because mkdtemp writes the chosen name over the X's.
  char scratch[] = "/tmp/scrollwick-weston-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) {
    error_ = "no scratch directory";
    return;
  }
  runtime_dir_ = scratch;
  if (::chown(runtime_dir_.c_str(), account->uid, account->gid) != 0) {
    error_ = "cannot give " + runtime_dir_ + " to " + account->name;
    return;
  }
  ::chmod(runtime_dir_.c_str(), 0700);
  std::vector<std::string> command = {"env",
                                      "XDG_RUNTIME_DIR=" + runtime_dir_,
                                      "weston",
                                      "--backend=headless-backend.so",
                                      "--socket=wayland-weston",
                                      "--idle-time=0"};
  // weston needs no root, and a compositor is better off without it.
  if (::geteuid() == 0 && account->uid != 0) {
    // Put in front of env, so that env and weston both run as the account.
    command.insert(command.begin(), {"runuser", "-u", account->name, "--"});
  }
  weston_ = test_support::Spawn(command, {});
  if (weston_ <= 0) {
    error_ = "cannot start weston";
    return;
  }
  const std::string socket = runtime_dir_ + "/wayland-weston";
  if (!WaitUntil([&] { return std::filesystem::exists(socket); })) {
    error_ = "weston did not make its socket within 10 s";
    return;
  }
  socket_ = socket;
}

HeadlessWeston::~HeadlessWeston() {
  if (weston_ > 0) test_support::End(weston_);
  // With an error code remove_all reports a failed removal instead of throwing out of the
  // destructor.
  std::error_code ignored;
  if (!runtime_dir_.empty()) std::filesystem::remove_all(runtime_dir_, ignored);
}

}  // namespace wayland_testing
