#include "Compositors.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ChildProcesses.h"
#include "support/HeadlessSway.h"

namespace wlroots_testing {
namespace {

constexpr const char* kSocketName = "scrollwick-weston";

bool FindFocused(const nlohmann::json& node, const std::string& workspace,
                 std::optional<std::string>& found) {
  const std::string here =
      node.value("type", "") == "workspace" ? node.value("name", "") : workspace;
  if (node.contains("pid") && node.value("focused", false)) {
    found = here;
    return true;
  }
  for (const char* children : {"nodes", "floating_nodes"}) {
    const auto list = node.find(children);
    if (list == node.end()) continue;
    for (const auto& child : *list) {
      if (FindFocused(child, here, found)) return true;
    }
  }
  return false;
}

// Whether a client's connection to the socket would be taken: made, and listened on.
bool Listens(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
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
  const std::optional<test_support::Account> account = test_support::CompositorAccount(error_);
  if (!account) return;
  char scratch[] = "/tmp/scrollwick-weston-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) {
    error_ = "no scratch directory";
    return;
  }
  scratch_ = scratch;
  if (::chown(scratch_.c_str(), account->uid, account->gid) != 0) {
    error_ = "cannot give " + scratch_ + " to " + account->name;
    return;
  }
  ::chmod(scratch_.c_str(), 0700);
  std::vector<std::string> command = {
      "env",          "XDG_RUNTIME_DIR=" + scratch_,   "HOME=" + scratch_,
      "weston",       "--backend=headless-backend.so", std::string("--socket=") + kSocketName,
      "--idle-time=0"};
  // weston, like sway, is the unprivileged account's; runuser passes on the signal that ends it.
  if (account->uid != ::geteuid()) {
    command.insert(command.begin(), {"runuser", "-u", account->name, "--"});
  }
  weston_ = test_support::Spawn(command, {});
  if (weston_ <= 0) {
    error_ = "cannot start weston";
    return;
  }
  const std::string socket = scratch_ + "/" + kSocketName;
  if (!Eventually([&] { return Listens(socket); }, std::chrono::seconds(10))) {
    error_ = "weston listened on no socket within 10 s";
    return;
  }
  socket_ = socket;
}

HeadlessWeston::~HeadlessWeston() {
  if (weston_ > 0) test_support::End(weston_);
  if (!scratch_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }
}

std::optional<std::string> FocusedWorkspace(const std::string& tree) {
  const nlohmann::json root = nlohmann::json::parse(tree, nullptr, false);
  if (root.is_discarded()) return std::nullopt;
  std::optional<std::string> found;
  FindFocused(root, "", found);
  return found;
}

}  // namespace wlroots_testing
