// What the wlroots desktop's tests need of the compositors they run: a bounded wait for what the
// backend's own thread hears, and where a sway's windows are; weston and REQUIRE_PROGRAMS are
// support/HeadlessWeston.h's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/Eventually.h"
#include "support/HeadlessWeston.h"

namespace wlroots_testing {

// For what the backend's thread takes in as the compositor tells it.
using test_support::Eventually;

// The name of the workspace holding sway's focused window in its tree (get_tree's JSON); none
// when no window has the focus.
std::optional<std::string> FocusedWorkspace(const std::string& tree);

}  // namespace wlroots_testing
