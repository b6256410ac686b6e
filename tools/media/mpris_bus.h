// The session bus as the media tools use it: which names are on it, and a player's MPRIS
// interface (org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2). Every call is bounded by
// kCallTimeout, so a player that hangs cannot hold up a mouse's button for long.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;

namespace media_tool {

inline constexpr std::chrono::seconds kCallTimeout{3};

class MprisBus {
 public:
  // The session bus of $DBUS_SESSION_BUS_ADDRESS (or $XDG_RUNTIME_DIR/bus); null after saying
  // why in `error`.
  static std::unique_ptr<MprisBus> OpenSession(std::string& error);
  ~MprisBus();

  // Each returns null (or false) after saying why in `error`.
  std::optional<std::vector<std::string>> Names(std::string& error);
  std::optional<std::string> PlaybackStatus(const std::string& player, std::string& error);
  bool Call(const std::string& player, const char* method, std::string& error);
  std::optional<double> Volume(const std::string& player, std::string& error);
  bool SetVolume(const std::string& player, double volume, std::string& error);

  MprisBus(const MprisBus&) = delete;
  MprisBus& operator=(const MprisBus&) = delete;

 private:
  explicit MprisBus(sd_bus* bus) : bus_(bus) {}

  sd_bus* const bus_;
};

}  // namespace media_tool
