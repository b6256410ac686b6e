#include "PrivateBus.h"

#include <csignal>
#include <cstdlib>
#include <sstream>

#include <fmt/format.h>
#include <unistd.h>

#include "host_test_support.h"

namespace live_testing {
namespace {

// Every user may connect, own and send; EXTERNAL, the kernel's word on who a client is, is the
// only authentication, so the service sees each caller's real user.
constexpr const char* kConfiguration = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

constexpr std::chrono::seconds kStartLimit{10};

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

PrivateBus::PrivateBus(const std::filesystem::path& folder) {
  const std::string daemon = FindProgram("dbus-daemon");
  if (daemon.empty()) {
    error_ = "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
    return;
  }
  std::filesystem::create_directories(folder / "socket");
  // Another user's client must get through to the socket, which the daemon opens to all.
  for (const std::filesystem::path& along : {folder.parent_path(), folder, folder / "socket"}) {
    std::filesystem::permissions(along, std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
  }
  const std::filesystem::path configuration = folder / "bus.conf";
  host_testing::WriteFile(configuration, fmt::format(kConfiguration, (folder / "socket").string()));
  std::vector<std::string> arguments = {daemon, "--config-file=" + configuration.string(),
                                        "--print-address", "--nofork"};
  // A test that dies half way (an abort at a bound) takes its bus with it.
  if (const std::string setpriv = FindProgram("setpriv"); !setpriv.empty()) {
    arguments.insert(arguments.begin(), {setpriv, "--pdeathsig", "TERM"});
  }
  daemon_ = std::make_unique<host_testing::ChildProcess>(arguments);
  const bool printed = daemon_->ReadUntil(
      [this](const std::string& out, const std::string&) {
        const size_t end = out.find('\n');
        if (end == std::string::npos) return false;
        address_ = out.substr(0, end);
        return true;
      },
      kStartLimit);
  if (!printed) {
    error_ = "dbus-daemon printed no address";
    address_.clear();
  }
}

PrivateBus::~PrivateBus() {
  if (!daemon_) return;
  daemon_->Signal(SIGTERM);
  daemon_->Finish(host_testing::kChildLimit);
}

}  // namespace live_testing
