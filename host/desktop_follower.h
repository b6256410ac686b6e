// Follows a desktop's own mouse settings while live mode runs: reads them when it starts, watches
// for their changes on a thread of its own (none for what cannot be watched), and calls back with
// each new reading. Which settings, how each becomes the add-on's units and how each desktop is
// watched is in gnome_settings.h, kde_settings.h, x11_mouse_reading.h and desktop_mapping.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop_reading.h"
#include "follow_choice.h"

class DesktopFollower {
 public:
  // On the follower's thread, with the settings as they are after a change.
  using Changed = std::function<void(preferences::DesktopReading)>;

  // The destructor ends and joins the follower's thread; a callback under way finishes first.
  virtual ~DesktopFollower() = default;
  // The settings now, everything read anew (SIGHUP). Any thread but the callback's.
  virtual preferences::DesktopReading Read() = 0;
  // How changes are followed, for -v: "dconf's database ~/.config/dconf/user, watched".
  virtual std::string How() const = 0;
};

// `desktop` is GNOME, KDE or the X server. Null, with `error` saying why, only when the settings
// cannot be read at all (no X server); a follower whose changes cannot be watched still reads
// them when asked, and `notes` says why it watches nothing.
std::unique_ptr<DesktopFollower> FollowDesktop(preferences::Follow desktop,
                                               DesktopFollower::Changed changed,
                                               std::vector<std::string>& notes, std::string& error);

// The settings now, watching nothing (`input_server check`); a note says why when they cannot
// be read.
preferences::DesktopReading ReadDesktop(preferences::Follow desktop);
