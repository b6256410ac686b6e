#include "evdev/EvdevLiveHostTest.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "support/InotifyWait.h"

namespace testing_support {
namespace {

constexpr std::chrono::seconds kRunLimit{60};

}  // namespace

void EvdevLiveHostTest::SetUp() {
  mock = std::make_unique<evdev_mock::MockInputBus>();
}

void EvdevLiveHostTest::TearDown() {
  // A test that failed half way ends the run the way a signal would.
  if (run_.valid()) {
    session->Cancel();
    Finish();
  }
  session.reset();
  mock.reset();
}

SessionSettings EvdevLiveHostTest::LiveSettings() const {
  SessionSettings settings;
  settings.addon_path = host_testing::kAddonPath;
  settings.boot = (dir / "boot").string();
  settings.trace_path = (dir / "live.trace").string();
  settings.dry_run = true;
  settings.usb = "evdev";
  return settings;
}

void EvdevLiveHostTest::WriteSettings(const std::string& content) const {
  const std::filesystem::path settings = dir / "boot/home/config/settings";
  std::filesystem::create_directories(settings);
  host_testing::WriteFile(settings / "intelliMouse", content);
}

void EvdevLiveHostTest::StartHost(const SessionSettings& settings) {
  std::string error;
  int exit_code = 0;
  session = HostSession::Open(settings, error, exit_code);
  ASSERT_TRUE(session) << error;
  run_ = std::async(std::launch::async, [this] { return session->RunLive(); });
}

LiveRun::Result EvdevLiveHostTest::EndHost(int signal) {
  kill(getpid(), signal);
  return Finish();
}

bool EvdevLiveHostTest::WaitForTraceLines(const std::string& kind, size_t count) const {
  const std::filesystem::path trace = dir / "live.trace";
  // Woken by each write to the file; false after a few seconds without enough.
  return WaitWatching(trace.string(), IN_MODIFY | IN_CLOSE_WRITE, std::chrono::seconds(5), [&] {
    return host_testing::Comparable(host_testing::ReadFile(trace), kind).size() >= count;
  });
}

LiveRun::Result EvdevLiveHostTest::Finish() {
  // A run that never ends would leave a thread nobody can join: fail loudly instead of hanging.
  if (run_.wait_for(kRunLimit) != std::future_status::ready) std::abort();
  return run_.get();
}

}  // namespace testing_support
