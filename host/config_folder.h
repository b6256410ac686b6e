// Where the desktops keep a user's settings: $XDG_CONFIG_HOME, or ~/.config when it is unset or
// not an absolute path (as the XDG base directory rules say).
#pragma once

#include <string>

namespace preferences {

std::string UserConfigFolder();

}  // namespace preferences
