// Running the host on a scenario that gives a mouse's first button one settings line and presses
// it, with the test's private session bus.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace media_testing {

struct ButtonRun {
  explicit ButtonRun(std::string settings_file) : settings(std::move(settings_file)) {}
  ButtonRun& Presses(int count) {
    presses = count;
    return *this;
  }
  ButtonRun& Files(std::vector<std::pair<std::string, std::string>> boot_files) {
    files = std::move(boot_files);
    return *this;
  }
  ButtonRun& Environment(std::vector<std::string> variables) {
    environment = std::move(variables);
    return *this;
  }
  ButtonRun& Boot(std::string directory) {
    boot = std::move(directory);
    return *this;
  }

  std::string settings;  // the add-on's settings file
  int presses = 1;
  // Further files of the boot directory, written by the scenario: platform path, content.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> environment;  // NAME=value, on top of the bus address
  std::optional<std::string> boot;       // --boot
};

host_testing::ChildResult RunButton(const std::string& bus_address, const ButtonRun& run);

// The trace line of a shell command, as the host writes it.
std::string SystemTraceLine(const std::string& command_line);

}  // namespace media_testing
