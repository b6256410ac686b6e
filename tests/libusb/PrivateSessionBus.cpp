/*
 * Gives this process a session bus by running dbus-daemon as a child and reading the address it
 * prints. The constructor prepares folders and environment first, then starts the daemon, and
 * exports the address last, since it is known only from the output. Set() then runs gsettings as a
 * child of its own.
 */
#include "libusb/PrivateSessionBus.h"

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace testing_support {
namespace {

constexpr std::chrono::seconds kStartLimit{20};

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
  std::filesystem::create_directories(ConfigFolder());
  const std::filesystem::path runtime = dir_ / "runtime";
  // The XDG base directory rules want the runtime folder open to its owner alone, hence mode 0700.
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  setenv("XDG_CONFIG_HOME", ConfigFolder().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // GSettings' own choice when dconf's module is there; named, so that no other backend is
  // taken by chance.
  setenv("GSETTINGS_BACKEND", "dconf", 1);
  // dconf's service is started by the bus and inherits its environment: the variables above.
  daemon_ = std::make_unique<host_testing::ChildProcess>(
      std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--print-address=1"},
      "", std::vector<std::string>{}, host_testing::ChildProcess::InputEnd::kClose);
  std::string said;
  const bool started = daemon_->ReadUntil(
      [&](const std::string& out, const std::string&) {
        // The address may arrive in pieces; only the newline shows that it is complete.
        said = out;
        return out.find('\n') != std::string::npos;
      },
      kStartLimit);
  if (!started) {
    // address_ stays empty and DBUS_SESSION_BUS_ADDRESS is left as it was.
    error_ = "dbus-daemon did not print its address (scripts/install-deps.sh installs dbus)";
    return;
  }
  address_ = said.substr(0, said.find('\n'));
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
  // With --nofork the child is the daemon itself, so the signal reaches it.
  daemon_->Signal(SIGTERM);
  daemon_->Finish(host_testing::kChildLimit);
}

bool PrivateSessionBus::Set(const std::string& schema, const std::string& key,
                            const std::string& value) {
  const host_testing::ChildResult result =
      host_testing::RunChild({"/usr/bin/gsettings", "set", schema, key, value});
  // A later success does not clear error_, so read it only after a false.
  if (result.exit_status != 0) error_ = "gsettings set failed: " + result.err;
  return result.exit_status == 0;
}

}  // namespace testing_support
