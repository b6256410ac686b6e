// The session bus as the media tools use it: which names are on it, and a player's MPRIS
// interface (org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2). Every call waits until a
// deadline the caller gives at most, so that one deadline bounds a whole command however many
// players there are and however many of them never answer.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_message;

namespace media_tool {

using Deadline = std::chrono::steady_clock::time_point;

// The most a whole command takes: listing the players, choosing one and sending it the command.
inline constexpr std::chrono::seconds kCommandTimeout{3};
// The part of it the choice may take: a player that is playing answers at once, and one that has
// not answered by then is taken for one that is not, so the command keeps the rest.
inline constexpr std::chrono::seconds kChoiceTimeout{1};

class MprisBus {
 public:
  // The session bus of $DBUS_SESSION_BUS_ADDRESS (or $XDG_RUNTIME_DIR/bus); null after saying
  // why in `error`.
  static std::unique_ptr<MprisBus> OpenSession(std::string& error);
  ~MprisBus();

  // Each returns null (or false) after saying why in `error`.
  std::optional<std::vector<std::string>> Names(Deadline deadline, std::string& error);
  bool Call(const std::string& player, const char* method, Deadline deadline, std::string& error);
  std::optional<double> Volume(const std::string& player, Deadline deadline, std::string& error);
  bool SetVolume(const std::string& player, double volume, Deadline deadline, std::string& error);

  // The PlaybackStatus of each of `players`, asked of all of them at once: a player that has not
  // answered by `deadline`, or answered with an error or something other than a string, has none.
  std::map<std::string, std::string> PlaybackStatuses(const std::vector<std::string>& players,
                                                      Deadline deadline);

  MprisBus(const MprisBus&) = delete;
  MprisBus& operator=(const MprisBus&) = delete;

 private:
  explicit MprisBus(sd_bus* bus) : bus_(bus) {}

  // Sends `message` and waits for its reply until `deadline`; a negative errno on failure, with
  // the bus's words for it in `why`.
  int CallUntil(sd_bus_message* message, Deadline deadline, sd_bus_message** reply,
                std::string& why);

  sd_bus* const bus_;
};

}  // namespace media_tool
