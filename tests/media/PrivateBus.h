// A session bus of the test's own: a dbus-daemon started for it, listening in a fresh directory,
// and ended with it. Nothing reaches the machine's own session bus.
#pragma once

#include <memory>
#include <string>

#include "child_process.h"
#include "host_test_support.h"

namespace media_testing {

class PrivateBus {
 public:
  // Waits (bounded) for the daemon to say its address; a daemon that does not fails the test.
  PrivateBus();
  ~PrivateBus();

  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& Address() const { return address_; }
  std::string Variable() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

 private:
  host_testing::TempDir directory_;
  std::unique_ptr<host_testing::ChildProcess> daemon_;
  std::string address_;
};

}  // namespace media_testing
