// The part of udev's rule language that the project's rule files use, evaluated against one
// device's properties, so a test can show which devices a rule gives what. Anything else in a file
// (another key, operator or assignment) is an error, so a rule that grows past this subset is not
// judged by a model that does not know it.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace host_testing {

// As udev knows the device: ACTION, SUBSYSTEM, KERNEL, and ENV{NAME} and ATTR{NAME} entries.
using UdevDevice = std::map<std::string, std::string>;

struct UdevOutcome {
  std::set<std::string> tags;     // TAG+=
  std::set<std::string> options;  // OPTIONS+=
};

// Runs the rules from top to bottom: a line applies when all its matches hold (== and != with
// udev's patterns: *, ?, [...] and | between alternatives), and then its assignments are made;
// GOTO jumps to its LABEL. Throws std::runtime_error for what it does not know.
UdevOutcome ApplyUdevRules(const std::string& rules, const UdevDevice& device);

}  // namespace host_testing
