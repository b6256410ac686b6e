#include "platform/desktop/DesktopBackend.h"

#include <atomic>

#include "platform/control/Backends.h"

namespace platform::desktop {
namespace {

// What the desktop calls reach while no desktop is installed: each answers as a desktop does when
// the call fails, so the add-on sees a failing status and nothing is run or shown.
class NoDesktop final : public DesktopBackend {
 public:
  int32 CurrentWorkspace() override { return 0; }
  int32 CountWorkspaces() override { return 1; }
  void ActivateWorkspace(int32) override {}
  std::vector<team_id> ListApps() override { return {}; }
  std::optional<RunningApp> ActiveApp() override { return std::nullopt; }
  std::optional<RunningApp> FindApp(team_id) override { return std::nullopt; }
  std::optional<RunningApp> FindApp(std::string_view) override { return std::nullopt; }
  std::vector<int32> WindowTokens(team_id) override { return {}; }
  std::optional<ServerWindow> FindWindow(int32) override { return std::nullopt; }
  status_t MinimizeTeam(team_id, BRect, bool) override { return B_BAD_TEAM_ID; }
  status_t DeliverMessage(team_id, const BMessage&, BMessage*, bigtime_t) override {
    return B_BAD_PORT_ID;
  }
  status_t Launch(const entry_ref&) override { return B_LAUNCH_FAILED; }
  int RunShellCommand(const char*) override { return -1; }
};

NoDesktop no_desktop;
std::atomic<DesktopBackend*> installed_backend{nullptr};

}  // namespace

DesktopBackend& CurrentDesktopBackend() {
  DesktopBackend* backend = installed_backend.load(std::memory_order_acquire);
  return backend != nullptr ? *backend : no_desktop;
}

void SetDesktopBackend(DesktopBackend* backend) {
  installed_backend.store(backend, std::memory_order_release);
}

}  // namespace platform::desktop
