#include "platform/desktop/DesktopBackend.h"

#include <atomic>

#include "platform/control/Backends.h"

namespace platform::desktop {
namespace {

// What the desktop calls reach while no window manager is installed: each answers as a window
// manager does when the call fails, so the add-on sees a failing status and nothing is shown.
class NoWindowManager final : public WindowManagerBackend {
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
};

// And while no programs are: nothing is run.
class NoPrograms final : public ProgramsBackend {
 public:
  status_t Launch(const entry_ref&) override { return B_LAUNCH_FAILED; }
  int RunShellCommand(const char*) override { return -1; }
};

NoWindowManager no_window_manager;
NoPrograms no_programs;
std::atomic<WindowManagerBackend*> installed_window_manager{nullptr};
std::atomic<ProgramsBackend*> installed_programs{nullptr};

}  // namespace

WindowManagerBackend& CurrentWindowManager() {
  WindowManagerBackend* backend = installed_window_manager.load(std::memory_order_acquire);
  return backend != nullptr ? *backend : no_window_manager;
}

ProgramsBackend& CurrentPrograms() {
  ProgramsBackend* backend = installed_programs.load(std::memory_order_acquire);
  return backend != nullptr ? *backend : no_programs;
}

void SetWindowManagerBackend(WindowManagerBackend* backend) {
  installed_window_manager.store(backend, std::memory_order_release);
}

void SetProgramsBackend(ProgramsBackend* backend) {
  installed_programs.store(backend, std::memory_order_release);
}

void SetDesktopBackend(DesktopBackend* backend) {
  SetWindowManagerBackend(backend);
  SetProgramsBackend(backend);
}

}  // namespace platform::desktop
