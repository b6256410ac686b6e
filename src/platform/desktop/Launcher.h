// Opening a file on this machine, for BRoster::Launch: what to run for it, and starting that
// program apart from the caller, with no shell in between.
#pragma once

#include <string>
#include <vector>

#include "platform/SupportDefs.h"

namespace platform::desktop {

struct LaunchPlan {
  status_t status = B_OK;
  std::vector<std::string> argv;  // the program first; empty unless status is B_OK
};

// An executable regular file runs itself; anything else that exists goes to /usr/bin/xdg-open.
LaunchPlan PlanLaunch(const std::string& local_path);

// Starts the program in a session of its own that is no child of this process, so nothing has to
// wait for it. B_OK once it runs, B_LAUNCH_FAILED when it could not be started.
status_t StartDetached(const std::vector<std::string>& argv);

}  // namespace platform::desktop
