// The application roster: which applications run, which is active, and launching files.
#pragma once

#include <cstddef>

#include "platform/SupportDefs.h"
#include "platform/desktop/Entry.h"
#include "platform/desktop/List.h"

class BMessage;

inline constexpr size_t B_MIME_TYPE_LENGTH = 256;

struct app_info {
  app_info();
  ~app_info();

  thread_id thread;
  team_id team;
  uint32 flags;
  entry_ref ref;
  // NUL-terminated; a longer signature is cut to fit.
  char signature[B_MIME_TYPE_LENGTH];
};

class BRoster {
 public:
  // B_ERROR when no application is active.
  status_t GetActiveAppInfo(app_info* info) const;
  // Appends each running application's team id, in the roster's order, as a pointer-sized item.
  void GetAppList(BList* team_list) const;
  // B_BAD_TEAM_ID when that team does not run.
  status_t GetRunningAppInfo(team_id team, app_info* info) const;
  // The first running application with exactly this signature; B_ERROR when none runs.
  status_t GetAppInfo(const char* signature, app_info* info) const;

  // Opens the entry: an executable file is run as it is, with no arguments; anything else is handed
  // to /usr/bin/xdg-open when that exists. No shell sees the path. The program is started on its
  // own, with standard input and output on /dev/null, and Launch returns once it has started.
  // B_ENTRY_NOT_FOUND when nothing is there, B_LAUNCH_FAILED when it cannot be opened. The result
  // goes to the observer; in dry run nothing is started and the result is whether it could be.
  // The started program is no application of this roster, so `team` gets -1. `initial_message`
  // has nowhere to go and is not used.
  status_t Launch(const entry_ref* ref, const BMessage* initial_message = nullptr,
                  team_id* team = nullptr) const;
};

extern const BRoster* const be_roster;
