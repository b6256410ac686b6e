// What a wlroots compositor has told about its toplevels, as the desktop's calls read it: each
// toplevel's app id, title and state in the order they appeared, the order they were activated,
// and the teams they make.
//
// The protocol names no process, so a team is an app id: every app id seen gets a team of its own
// (counting from 1) the first time it appears, and keeps it for the run, even while it has no
// toplevel. The applications are the app ids of the toplevels there are, in the order their first
// toplevel appeared. Pure and unguarded: the connection keeps it under its own lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/SupportDefs.h"
#include "platform/desktop/WindowManagerBackend.h"

namespace platform::wlroots {

struct ToplevelState {
  bool activated = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool operator==(const ToplevelState&) const = default;
};

// One toplevel as its last `done` left it.
struct Toplevel {
  int32 token = 0;  // ours, unique for the run
  std::string app_id;
  std::string title;
  ToplevelState state;
};

class Toplevels {
 public:
  explicit Toplevels(std::vector<std::string> browsers);

  // A toplevel that appeared, or one whose properties changed (its `done`): a new token goes at
  // the end of the appearance order. Becoming activated puts it first in the activation order.
  void Update(const Toplevel& toplevel);
  void Remove(int32 token);
  // Everything, as when the compositor went away; the teams given out stay given.
  void Clear();

  std::vector<platform::desktop::RunningApp> Apps() const;
  std::optional<platform::desktop::RunningApp> ActiveApp() const;
  std::optional<team_id> TeamOf(int32 token) const;
  // The team's toplevels in the order they appeared (the scripting's window indexes).
  std::vector<Toplevel> OfTeam(team_id team) const;
  // The team's toplevels, most recently activated first; those never activated after them, in
  // the order they appeared.
  std::vector<int32> RecentFirst(team_id team) const;
  std::optional<Toplevel> Find(int32 token) const;

 private:
  team_id TeamFor(const std::string& app_id);

  const std::vector<std::string> browsers_;
  std::vector<Toplevel> toplevels_;       // in the order they appeared
  std::vector<int32> activations_;        // most recent first; each token once
  std::map<std::string, team_id> teams_;  // every app id seen
  team_id next_team_ = 1;
};

}  // namespace platform::wlroots
