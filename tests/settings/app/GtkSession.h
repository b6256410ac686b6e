// What the application's tests run in: a private Xvfb (GTK on its X11 backend) and a private
// session bus, with GTK kept from everything of the machine's own (settings, runtime folder,
// accessibility bus, GL). Set up once for the test process, before GTK starts.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PrivateBus.h"
#include "child_process.h"
#include "host_test_support.h"

namespace settings_testing {

class GtkSession : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

  static const std::string& bus_address();
  // A folder of the session's own, for settings files and the like.
  static const std::filesystem::path& scratch();

 private:
  std::unique_ptr<host_testing::ChildProcess> server_;
  std::unique_ptr<media_testing::PrivateBus> bus_;
  std::unique_ptr<host_testing::TempDir> scratch_;
};

}  // namespace settings_testing
