// Buttons that minimise the active application or every application. The Deskbar stays: it is
// the way back to everything minimised.
#include <cstdint>
#include <cstring>

#include "intelliDriver/button_action.h"
#include "platform/desktop/List.h"
#include "platform/desktop/Roster.h"
#include "platform/desktop/WindowServer.h"

namespace {

constexpr const char* kDeskbarSignature = "application/x-vnd.Be-TSKB";
constexpr int32 kAppListRoom = 20;

bool IsDeskbar(const app_info& info) {
  return std::strcmp(info.signature, kDeskbarSignature) == 0;
}

// A rectangle of four zeros, not the empty BRect (0, 0, -1, -1), and no zoom animation.
void Minimize(const app_info& info) {
  do_minimize_team(BRect(0, 0, 0, 0), info.team, false);
}

}  // namespace

void button_action::min_app() {
  app_info info;
  if (be_roster->GetActiveAppInfo(&info) != B_OK) return;
  if (IsDeskbar(info)) return;
  Minimize(info);
}

void button_action::min_all() {
  BList teams(kAppListRoom);
  be_roster->GetAppList(&teams);
  for (int32 index = 0; index < teams.CountItems(); ++index) {
    const auto team = static_cast<team_id>(reinterpret_cast<intptr_t>(teams.ItemAt(index)));
    app_info info;
    // An application that ended since the list was made is simply skipped.
    if (be_roster->GetRunningAppInfo(team, &info) != B_OK) continue;
    if (IsDeskbar(info)) continue;
    Minimize(info);
  }
}
