/*
 * Picks one player from all the names on the bus. ChoosePlayer filters and sorts its own copy of
 * the list, then follows either the setting or the playing state.
 */
#include "player_choice.h"

#include <algorithm>

namespace media_tool {

std::string PlayerBusName(std::string_view setting) {
  if (setting.starts_with(kPlayerPrefix)) return std::string(setting);
  return std::string(kPlayerPrefix) + std::string(setting);
}

std::optional<std::string> ChoosePlayer(std::vector<std::string> bus_names,
                                        std::string_view setting,
                                        const std::function<bool(const std::string&)>& is_playing) {
  std::erase_if(bus_names, [](const std::string& name) {
    return !name.starts_with(kPlayerPrefix) || name.size() == kPlayerPrefix.size();
  });
  std::sort(bus_names.begin(), bus_names.end());
  if (bus_names.empty()) return std::nullopt;
  if (!setting.empty()) {
    const std::string wanted = PlayerBusName(setting);
    for (const std::string& name : bus_names) {
      // The added dot lets "vlc" match "vlc.instance42" but not "vlcother".
      if (name == wanted || name.starts_with(wanted + ".")) return name;
    }
    // A named player that is absent gives null, not some other player.
    return std::nullopt;
  }
  for (const std::string& name : bus_names) {
    if (is_playing(name)) return name;
  }
  return bus_names.front();
}

}  // namespace media_tool
