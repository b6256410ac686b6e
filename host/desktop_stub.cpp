// PLACEHOLDER: delete this file (and its entry in host/CMakeLists.txt) when the simulated desktop's
// implementation lands.
//
// Trivial definitions of the desktop's control interface, so that the host links before that
// implementation exists. Every call does nothing, so no desktop effect appears in a trace yet.
#include "platform/desktop/SimulatedDesktop.h"

namespace platform::desktop {

SimulatedDesktop::SimulatedDesktop() = default;
SimulatedDesktop::~SimulatedDesktop() = default;
void SimulatedDesktop::Reset() {}
void SimulatedDesktop::SetWorkspaces(int32, int32) {}
void SimulatedDesktop::AddApp(team_id, const std::string&) {}
void SimulatedDesktop::QuitApp(team_id) {}
void SimulatedDesktop::SetActiveApp(std::optional<team_id>) {}
void SimulatedDesktop::AddServerWindow(team_id, const std::string&, int32, int32, int32, int32) {}
void SimulatedDesktop::AddScriptWindow(team_id, const std::string&, BRect, ScriptAnswer) {}
void SimulatedDesktop::SetDryRun(bool) {}

SimulatedDesktop& Desktop() {
  static SimulatedDesktop desktop;
  return desktop;
}

}  // namespace platform::desktop
