#include "libusb/LiveHostTest.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace testing_support {
namespace {

constexpr std::chrono::seconds kRunLimit{60};

}  // namespace

void LiveHostTest::SetUp() {
  // umockdev's testbed has to exist before libusb starts, and outlive it.
  mock = std::make_unique<usb_mock::MockUsbBus>();
  fixture = usb_mock::ReadRecords(usb_mock::WheelMouseFixturePath());
  ASSERT_EQ(fixture.size(), 2u);
  mock->Plug(fixture[0]);
}

void LiveHostTest::TearDown() {
  // A test that failed half way ends the run the way a signal would.
  if (run_.valid()) {
    session->Cancel();
    Finish();
  }
  session.reset();
  mock.reset();
}

SessionSettings LiveHostTest::LiveSettings() const {
  SessionSettings settings;
  settings.addon_path = host_testing::kAddonPath;
  settings.boot = (dir / "boot").string();
  settings.trace_path = (dir / "live.trace").string();
  settings.dry_run = true;
  settings.usb = "libusb";
  return settings;
}

void LiveHostTest::WriteSettings(const std::string& content) const {
  const std::filesystem::path settings = dir / "boot/home/config/settings";
  std::filesystem::create_directories(settings);
  host_testing::WriteFile(settings / "intelliMouse", content);
}

void LiveHostTest::StartHost(const SessionSettings& settings) {
  std::string error;
  int exit_code = 0;
  session = HostSession::Open(settings, error, exit_code);
  ASSERT_TRUE(session) << error;
  run_ = std::async(std::launch::async, [this] { return session->RunLive(); });
}

LiveRun::Result LiveHostTest::EndHost(int signal) {
  kill(getpid(), signal);
  return Finish();
}

LiveRun::Result LiveHostTest::Finish() {
  // A run that never ends would leave a thread nobody can join: fail loudly instead of hanging.
  if (run_.wait_for(kRunLimit) != std::future_status::ready) std::abort();
  return run_.get();
}

void LiveHostTest::Send(usb_mock::MockUsbDevice& mouse, std::vector<uint8_t> report) {
  mouse.QueueReport(std::move(report));
  ASSERT_TRUE(mouse.WaitForReader()) << "the reader did not come back for the next report";
}

}  // namespace testing_support
