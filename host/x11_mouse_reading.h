// The X server's mouse settings as the add-on's preferences:
//   the pointer control's acceleration (`xset m`)   mouse_acceleration (desktop_mapping.h)
//   XSETTINGS Net/DoubleClickTime (milliseconds)  click_speed, while a settings manager runs
// X has no pointer speed of its own, so mouse_speed is never the X server's.
#pragma once

#include <memory>
#include <string>

#include "desktop_follower.h"

// Null, with `error` saying why, when no X server answers on $DISPLAY or the host was built
// without X11. With `changed` null it reads only when asked.
std::unique_ptr<DesktopFollower> FollowX11(DesktopFollower::Changed changed, std::string& error);
