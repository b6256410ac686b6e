// The input_server host in live mode over mocked input devices (--usb evdev), in this process: the
// devices plugged in as the test says, the add-on module loaded by the host as it would be from
// the command line, and the trace written to a file.
#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "evdev/mock/MockInputBus.h"
#include "host_session.h"
#include "host_test_support.h"
#include "support/PreloadedAddon.h"

namespace testing_support {

class EvdevLiveHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // What `input_server --usb evdev --dry-run --boot DIR/boot --trace DIR/live.trace` asks for.
  SessionSettings LiveSettings() const;
  // The settings file of the boot directory the host uses.
  void WriteSettings(const std::string& content) const;

  // Opens the session and runs it on a thread of its own until EndHost.
  void StartHost(const SessionSettings& settings);
  // Sends the process `signal` (SIGINT or SIGTERM) and waits, bounded, for the run to end.
  LiveRun::Result EndHost(int signal);

  // Until the trace file holds `count` lines of `kind`.
  bool WaitForTraceLines(const std::string& kind, size_t count) const;
  std::string LiveTrace() const { return host_testing::ReadFile(dir / "live.trace"); }

  // First of the members, so it is loaded before the mocks' threads start and unloaded last.
  PreloadedAddon preloaded_addon{host_testing::kAddonPath};
  host_testing::TempDir dir;
  std::unique_ptr<evdev_mock::MockInputBus> mock;
  std::unique_ptr<HostSession> session;

 private:
  LiveRun::Result Finish();

  std::future<LiveRun::Result> run_;
};

}  // namespace testing_support
