#include "platform/desktop/Roster.h"

#include <cstdint>
#include <cstring>

#include "platform/control/Observer.h"
#include "platform/desktop/ProgramsBackend.h"
#include "platform/desktop/WindowManagerBackend.h"

namespace {

using platform::desktop::CurrentWindowManager;
using platform::desktop::RunningApp;

void Fill(const RunningApp& app, app_info* info) {
  info->thread = app.team;  // an application's main thread has its team's id
  info->team = app.team;
  info->flags = 0;
  info->ref = entry_ref{};
  // One byte is kept for the terminator, so a signature too long for the array is cut short.
  const size_t length = std::min(app.signature.size(), sizeof info->signature - 1);
  std::memcpy(info->signature, app.signature.data(), length);
  info->signature[length] = '\0';
}

// A null `info` is reported ahead of a missing application. `missing` is a parameter because the
// callers differ: B_BAD_TEAM_ID for a lookup by team, B_ERROR for the others.
status_t FillIf(const std::optional<RunningApp>& app, app_info* info, status_t missing) {
  if (info == nullptr) return B_BAD_VALUE;
  if (!app) return missing;
  Fill(*app, info);
  return B_OK;
}

const BRoster the_roster;

}  // namespace

const BRoster* const be_roster = &the_roster;

app_info::app_info() : thread(-1), team(-1), flags(0) {
  signature[0] = '\0';
}

app_info::~app_info() = default;

status_t BRoster::GetActiveAppInfo(app_info* info) const {
  return FillIf(CurrentWindowManager().ActiveApp(), info, B_ERROR);
}

void BRoster::GetAppList(BList* team_list) const {
  if (team_list == nullptr) return;
  for (team_id team : CurrentWindowManager().ListApps()) {
    team_list->AddItem(reinterpret_cast<void*>(static_cast<intptr_t>(team)));
  }
}

status_t BRoster::GetRunningAppInfo(team_id team, app_info* info) const {
  return FillIf(CurrentWindowManager().FindApp(team), info, B_BAD_TEAM_ID);
}

status_t BRoster::GetAppInfo(const char* signature, app_info* info) const {
  if (signature == nullptr) return B_BAD_VALUE;
  return FillIf(CurrentWindowManager().FindApp(std::string_view(signature)), info, B_ERROR);
}

status_t BRoster::Launch(const entry_ref* ref, const BMessage*, team_id* team) const {
  if (team != nullptr) *team = -1;
  const entry_ref none;
  const entry_ref& entry = ref != nullptr ? *ref : none;
  const status_t status = platform::desktop::CurrentPrograms().Launch(entry);
  platform::CurrentObserver().Observe(platform::effect::Launch{entry.path, status});
  return status;
}
