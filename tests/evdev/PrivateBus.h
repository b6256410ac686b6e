// A session bus of the test's own: dbus-daemon, started with a configuration written for it, that
// every user may connect to. A client of another user then reaches the service, and it is the
// service that must refuse it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "child_process.h"

namespace live_testing {

class PrivateBus {
 public:
  // Listens in `folder`, which it opens to every user. On failure Address() is empty and Error()
  // says why.
  explicit PrivateBus(const std::filesystem::path& folder);
  ~PrivateBus();

  const std::string& Address() const { return address_; }
  const std::string& Error() const { return error_; }

  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

 private:
  std::unique_ptr<host_testing::ChildProcess> daemon_;
  std::string address_;
  std::string error_;
};

// `name` found on PATH; empty when it is not there.
std::string FindProgram(const std::string& name);

}  // namespace live_testing
