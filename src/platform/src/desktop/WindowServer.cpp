/*
 * Passes window queries and team minimising to the current window manager, and hands query results
 * out as malloc'd memory that belongs to the caller.
 */
#include "platform/desktop/WindowServer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/control/Observer.h"
#include "platform/desktop/WindowManagerBackend.h"

using platform::desktop::CurrentWindowManager;

int32* get_token_list(team_id team, int32* count) {
  const std::vector<int32> tokens = CurrentWindowManager().WindowTokens(team);
  // Zeroed first, so the early null returns below also leave a count of 0.
  if (count != nullptr) *count = 0;
  if (tokens.empty()) return nullptr;
  auto* list = static_cast<int32*>(std::malloc(tokens.size() * sizeof(int32)));
  if (list == nullptr) return nullptr;
  std::memcpy(list, tokens.data(), tokens.size() * sizeof(int32));
  if (count != nullptr) *count = static_cast<int32>(tokens.size());
  return list;
}

window_info* get_window_info(int32 token) {
  const std::optional<platform::desktop::ServerWindow> window =
      CurrentWindowManager().FindWindow(token);
  if (!window) return nullptr;
  // The struct and its name share one block, so one free releases both; the name "Mail" adds 4 + 1
  // bytes after the struct.
  void* block = std::malloc(sizeof(window_info) + window->name.size() + 1);
  if (block == nullptr) return nullptr;
  char* name = static_cast<char*>(block) + sizeof(window_info);
  std::memcpy(name, window->name.c_str(), window->name.size() + 1);
  return new (block) window_info{window->token, window->team,   window->left, window->top,
                                 window->right, window->bottom, name};
}

status_t do_minimize_team(BRect frame, team_id team, bool zoom) {
  const status_t status = CurrentWindowManager().MinimizeTeam(team, frame, zoom);
  // Observed whatever the status, so a failed minimise is reported too.
  platform::CurrentObserver().Observe(platform::effect::Minimize{frame, team, zoom});
  return status;
}
