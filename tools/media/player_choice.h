// Which MPRIS player a tool drives: the one its setting names, else the one that is playing, else
// the first, in the order of their bus names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media_tool {

inline constexpr std::string_view kPlayerPrefix = "org.mpris.MediaPlayer2.";

// "vlc" and "org.mpris.MediaPlayer2.vlc" both name the player org.mpris.MediaPlayer2.vlc, and
// also its instances (org.mpris.MediaPlayer2.vlc.instance42).
std::string PlayerBusName(std::string_view setting);

// `bus_names` are every name on the bus; `setting` is empty for the default choice, which asks
// `is_playing` about players in order until one is. Null when no player fits.
std::optional<std::string> ChoosePlayer(std::vector<std::string> bus_names,
                                        std::string_view setting,
                                        const std::function<bool(const std::string&)>& is_playing);

}  // namespace media_tool
