// The input_server host in live mode, in this process, on a mocked USB bus: the fixture's root hub
// always present, mice plugged in as the test says, the add-on module loaded by the host as it
// would be from the command line, and the trace written to a file.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_session.h"
#include "host_test_support.h"
#include "libusb/mock/MockUsbBus.h"
#include "support/PreloadedAddon.h"

namespace testing_support {

class LiveHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // What `input_server --usb libusb --dry-run --boot DIR/boot --trace DIR/live.trace` asks for.
  SessionSettings LiveSettings() const;
  // The fixture file's wheel mouse, 045e:0040 at 001/002.
  usb_mock::MockUsbDevice& PlugFixtureMouse() { return mock->Plug(fixture[1]); }
  // The settings file of the boot directory the host uses.
  void WriteSettings(const std::string& content) const;

  // Opens the session and runs it on a thread of its own until EndHost. The host's signal watcher
  // is up once this returns.
  void StartHost(const SessionSettings& settings);
  // Sends the process `signal` (SIGINT or SIGTERM) and waits, bounded, for the run to end.
  LiveRun::Result EndHost(int signal);
  // Waits, bounded, for a run that ends by itself.
  LiveRun::Result WaitForEnd() { return Finish(); }

  // Queues a report and waits until the reader has handled it and waits for the next.
  void Send(usb_mock::MockUsbDevice& mouse, std::vector<uint8_t> report);

  std::string LiveTrace() const { return host_testing::ReadFile(dir / "live.trace"); }

  // First of the members, so it is loaded before the mocks' threads start and unloaded last.
  PreloadedAddon preloaded_addon{host_testing::kAddonPath};
  host_testing::TempDir dir;
  std::unique_ptr<usb_mock::MockUsbBus> mock;
  std::vector<usb_mock::DeviceRecord> fixture;  // the root hub, then the mouse
  std::unique_ptr<HostSession> session;

 private:
  LiveRun::Result Finish();

  std::future<LiveRun::Result> run_;
};

using host_testing::Comparable;

}  // namespace testing_support
