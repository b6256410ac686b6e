/*
 * Keeps the toplevels in order of appearance and, beside them, the tokens in order of activation,
 * and works out applications and teams from the two at each call. Update and Remove change both
 * lists together, so they agree on which toplevels exist. Update gives every app id a team before
 * storing it and teams_ is never shrunk, so looking up the team of a listed toplevel cannot fail.
 * The answers are copies and stay usable after the owner's lock is released.
 */
#include "Toplevels.h"

#include <algorithm>

#include "platform/desktop/WindowClasses.h"

namespace platform::wlroots {

using desktop::RunningApp;

Toplevels::Toplevels(std::vector<std::string> browsers)
    : browsers_(browsers.empty() ? desktop::DefaultBrowserClasses() : std::move(browsers)) {}

// The number advances only when the app id is new: "a", "b", "a" give 1, 2, 1.
team_id Toplevels::TeamFor(const std::string& app_id) {
  const auto [found, added] = teams_.try_emplace(app_id, next_team_);
  if (added) ++next_team_;
  return found->second;
}

// A toplevel whose app id changes keeps its place in the list but counts for the new app id's team
// from then on.
void Toplevels::Update(const Toplevel& toplevel) {
  TeamFor(toplevel.app_id);
  const auto known = std::find_if(toplevels_.begin(), toplevels_.end(),
                                  [&](const Toplevel& t) { return t.token == toplevel.token; });
  // Read before the entry is overwritten below, which would lose the old state.
  const bool was_active = known != toplevels_.end() && known->state.activated;
  if (known == toplevels_.end()) {
    toplevels_.push_back(toplevel);
  } else {
    *known = toplevel;
  }
  // Only the step from inactive to active reorders, so a new title on the active window changes
  // nothing. With activations 3, 1, activating 1 gives 1, 3.
  if (toplevel.state.activated && !was_active) {
    std::erase(activations_, toplevel.token);
    activations_.insert(activations_.begin(), toplevel.token);
  }
}

void Toplevels::Remove(int32 token) {
  std::erase_if(toplevels_, [&](const Toplevel& t) { return t.token == token; });
  std::erase(activations_, token);
}

void Toplevels::Clear() {
  toplevels_.clear();
  activations_.clear();
}

// Only the first browser in the list gets kBrowserSignature; a second one gets the signature of
// its own class, so looking up the browser's signature finds the earlier one.
std::vector<RunningApp> Toplevels::Apps() const {
  std::vector<RunningApp> apps;
  bool browser_named = false;
  for (const Toplevel& toplevel : toplevels_) {
    const team_id team = teams_.at(toplevel.app_id);
    if (std::any_of(apps.begin(), apps.end(),
                    [&](const RunningApp& a) { return a.team == team; })) {
      continue;
    }
    // The app id stands for both halves of an X11 window class.
    std::string signature;
    if (!browser_named && desktop::ClassIsOneOf(toplevel.app_id, toplevel.app_id, browsers_)) {
      signature = desktop::kBrowserSignature;
      browser_named = true;
    } else {
      signature = desktop::ClassSignature(toplevel.app_id, toplevel.app_id);
    }
    apps.push_back({team, std::move(signature)});
  }
  return apps;
}

std::optional<RunningApp> Toplevels::ActiveApp() const {
  const auto active = std::find_if(toplevels_.begin(), toplevels_.end(),
                                   [](const Toplevel& t) { return t.state.activated; });
  if (active == toplevels_.end()) return std::nullopt;
  const team_id team = teams_.at(active->app_id);
  // Taken from Apps so that the signature is the same one the list gives, which depends on the
  // other toplevels.
  for (RunningApp& app : Apps()) {
    if (app.team == team) return app;
  }
  return std::nullopt;
}

std::optional<team_id> Toplevels::TeamOf(int32 token) const {
  const std::optional<Toplevel> toplevel = Find(token);
  if (!toplevel) return std::nullopt;
  return teams_.at(toplevel->app_id);
}

std::vector<Toplevel> Toplevels::OfTeam(team_id team) const {
  std::vector<Toplevel> of_team;
  for (const Toplevel& toplevel : toplevels_) {
    if (teams_.at(toplevel.app_id) == team) of_team.push_back(toplevel);
  }
  return of_team;
}

// With toplevels 1, 2, 3 of one team and only 3 ever activated, the result is 3, 1, 2.
std::vector<int32> Toplevels::RecentFirst(team_id team) const {
  std::vector<int32> tokens;
  for (const int32 token : activations_) {
    if (TeamOf(token) == team) tokens.push_back(token);
  }
  for (const Toplevel& toplevel : OfTeam(team)) {
    if (std::find(tokens.begin(), tokens.end(), toplevel.token) == tokens.end()) {
      tokens.push_back(toplevel.token);
    }
  }
  return tokens;
}

std::optional<Toplevel> Toplevels::Find(int32 token) const {
  for (const Toplevel& toplevel : toplevels_) {
    if (toplevel.token == token) return toplevel;
  }
  return std::nullopt;
}

}  // namespace platform::wlroots
