// Which desktop's own mouse settings live mode follows, as the preferences file's `follow` line
// names it, and which desktop `auto` comes to on this machine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace preferences {

enum class Follow { kNone, kAuto, kGnome, kKde, kX11 };

// "none", "auto", "gnome", "kde", "x11".
const char* FollowName(Follow follow);
// The desktop's name for the user: "GNOME", "KDE Plasma", "the X server", "no desktop".
const char* DesktopName(Follow follow);
std::optional<Follow> FollowNamed(std::string_view name);

// A choice with `auto` made.
struct FollowResolved {
  Follow desktop = Follow::kNone;  // never kAuto
  std::string why;                 // for `auto`: what picked it; empty otherwise
};

// `environment` looks a variable up (null when it is unset). `auto` takes the first of
// XDG_CURRENT_DESKTOP's desktops that has settings to follow (GNOME and the desktops built on it,
// KDE), else the X server when $DISPLAY names one and the host was built with X11, else none.
using Environment = std::function<const char*(const char*)>;
FollowResolved ResolveFollow(Follow asked, const Environment& environment, bool have_x11);
// The same, for this process.
FollowResolved ResolveFollow(Follow asked);

}  // namespace preferences
