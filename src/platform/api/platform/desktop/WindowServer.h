// The window server's records of applications' windows, and minimising an application.
//
// Lists and records come in one malloc'd block each, which the caller releases with free().
#pragma once

#include "platform/Message.h"
#include "platform/SupportDefs.h"

struct window_info {
  int32 server_token;
  team_id team;
  // The frame in screen coordinates.
  int32 window_left;
  int32 window_top;
  int32 window_right;
  int32 window_bottom;
  // NUL-terminated, in the same block.
  char* name;
};

// The tokens of the team's windows, in the server's order, with their number in `count`. Null,
// with `count` 0, when the team has no window.
int32* get_token_list(team_id team, int32* count);
// Null for a token the server does not know.
window_info* get_window_info(int32 token);

// Minimises every window of the team; with `zoom`, the windows are seen shrinking towards
// `frame`. The request goes to the observer as given, whatever the team; B_BAD_TEAM_ID when the
// team does not run.
status_t do_minimize_team(BRect frame, team_id team, bool zoom);
