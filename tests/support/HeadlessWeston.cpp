/*
 * Starts a weston process in a throwaway directory and keeps it for the life of the object. The
 * constructor goes step by step: account, directory, ownership, process, then a wait for the
 * socket. The first of these that fails leaves a reason in the error and returns, so a non-empty
 * socket path means that weston has already taken a connection. The destructor undoes only as much
 * as was reached.
 */
#include "support/HeadlessWeston.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "support/ChildProcesses.h"
#include "support/Eventually.h"
#include "support/HeadlessSway.h"

namespace test_support {
namespace {

constexpr const char* kSocketName = "scrollwick-weston";

// Whether a client's connection to the socket would be taken: made, and listened on.
bool Listens(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as the array is refused too, so the zeroed array still ends in a NUL after the
  // copy.
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool taken = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return taken;
}

}  // namespace

HeadlessWeston::HeadlessWeston() {
  const std::optional<Account> account = CompositorAccount(error_);
  if (!account) return;
  char scratch[] = "/tmp/scrollwick-weston-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) {
    error_ = "no scratch directory";
    return;
  }
  runtime_dir_ = scratch;
  // mkdtemp leaves the directory to the test's own user with mode 0700; weston, running as the
  // account, could not create its socket there.
  if (::chown(runtime_dir_.c_str(), account->uid, account->gid) != 0) {
    error_ = "cannot give " + runtime_dir_ + " to " + account->name;
    return;
  }
  ::chmod(runtime_dir_.c_str(), 0700);
  std::vector<std::string> command = {
      "env",          "XDG_RUNTIME_DIR=" + runtime_dir_, "HOME=" + runtime_dir_,
      "weston",       "--backend=headless-backend.so",   std::string("--socket=") + kSocketName,
      "--idle-time=0"};
  // weston, like sway, is the unprivileged account's; runuser passes on the signal that ends it.
  if (account->uid != ::geteuid()) {
    command.insert(command.begin(), {"runuser", "-u", account->name, "--"});
  }
  weston_ = Spawn(command, {});
  if (weston_ <= 0) {
    error_ = "cannot start weston";
    return;
  }
  const std::string socket = runtime_dir_ + "/" + kSocketName;
  // The socket's file can exist before weston listens on it, so a connection is tried instead of
  // looking for the file.
  if (!Eventually([&] { return Listens(socket); }, std::chrono::seconds(10))) {
    error_ = "weston listened on no socket within 10 s";
    return;
  }
  socket_ = socket;
}

HeadlessWeston::~HeadlessWeston() {
  // Still -1 when the constructor returned before spawning. Weston ends first, so it no longer
  // uses the directory removed next.
  if (weston_ > 0) End(weston_);
  if (!runtime_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtime_dir_, ignored);
  }
}

}  // namespace test_support
