// A desktop user's session of the test's own: a config folder and runtime folder of its own
// (XDG_CONFIG_HOME, XDG_RUNTIME_DIR), and a D-Bus session bus on which dconf's service starts
// when a setting is written, so that `gsettings set` reaches GSettings' dconf database in that
// folder as it does on a GNOME desktop. The variables are this process' own from the start on,
// so it must be made before any thread runs; the bus is ended and reaped when it goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "child_process.h"
#include "host_test_support.h"

namespace testing_support {

class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when the bus did not start; error() says why.
  const std::string& address() const { return address_; }
  const std::string& error() const { return error_; }
  std::filesystem::path ConfigFolder() const { return dir_ / "config"; }

  // `gsettings set SCHEMA KEY VALUE`, returned once dconf has written it; false with the reason
  // in error().
  bool Set(const std::string& schema, const std::string& key, const std::string& value);

 private:
  host_testing::TempDir dir_;
  std::unique_ptr<host_testing::ChildProcess> daemon_;
  std::string address_;
  std::string error_;
};

}  // namespace testing_support
