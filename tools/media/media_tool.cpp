#include "media_tool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "mpris_bus.h"
#include "player_choice.h"
#include "tool_files.h"
#include "volume.h"

namespace media_tool {
namespace {

namespace fs = std::filesystem;

constexpr int kFailure = 1;
constexpr int kUsage = 2;

int Fail(Tool tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", ToolName(tool), message.c_str());
  return kFailure;
}

// When the link cannot be read the path is empty, which FoldersFor treats as an installation
// outside a boot directory.
fs::path OwnPath() {
  std::error_code failure;
  return fs::read_symlink("/proc/self/exe", failure);
}

// Runs `command` on `player` by `deadline`; false after saying why in `error`.
bool Perform(MprisBus& bus, const std::string& player, const Command& command,
             const std::optional<fs::path>& state_folder, Deadline deadline, std::string& error) {
  if (const char* method = PlayerMethod(command.kind)) {
    return bus.Call(player, method, deadline, error);
  }
  const std::optional<double> volume = bus.Volume(player, deadline, error);
  if (!volume) return false;
  // Nothing is worked out from a volume that is no number, so nothing such is ever written back.
  if (!IsVolume(*volume)) {
    error = player + ": Volume is " + std::to_string(*volume) +
            ", not a number from 0 to 1; the volume is left as it is";
    return false;
  }
  if (command.kind == Command::Kind::kVolumeStep) {
    const std::optional<double> stepped = SteppedVolume(*volume, command.volume_step);
    return !stepped || bus.SetVolume(player, *stepped, deadline, error);
  }
  KeptVolumes kept = state_folder ? ReadKeptVolumes(*state_folder) : KeptVolumes{};
  const auto found = kept.find(player);
  const MuteStep step =
      Mute(*volume, found == kept.end() ? std::nullopt : std::optional<double>(found->second));
  if (!bus.SetVolume(player, step.volume, deadline, error)) return false;
  if (step.kept) {
    kept[player] = *step.kept;
  } else {
    kept.erase(player);
  }
  if (state_folder && !WriteKeptVolumes(*state_folder, kept)) {
    error = "cannot keep the volume in " + state_folder->string();
    return false;
  }
  return true;
}

// The MPRIS players among a bus's names.
std::vector<std::string> Players(const std::vector<std::string>& names) {
  std::vector<std::string> players;
  for (const std::string& name : names) {
    if (name.starts_with(kPlayerPrefix) && name.size() > kPlayerPrefix.size()) {
      players.push_back(name);
    }
  }
  return players;
}

}  // namespace

int RunMediaTool(Tool tool, int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::optional<Command> command = ParseCommand(tool, arguments);
  if (!command) {
    std::fprintf(stderr, "%s: %s\n", ToolName(tool), Usage(tool));
    return kUsage;
  }
  const ToolFolders folders =
      FoldersFor(OwnPath(), [](const char* name) { return std::getenv(name); });
  const std::string setting =
      PlayerSetting(tool, std::getenv(PlayerVariable(tool)), folders.settings);

  // One deadline for the whole command, whatever the players do: a mouse's button waits for it.
  const auto started = std::chrono::steady_clock::now();
  const Deadline deadline = started + kCommandTimeout;
  std::string error;
  std::unique_ptr<MprisBus> bus = MprisBus::OpenSession(error);
  if (!bus) return Fail(tool, error);
  const std::optional<std::vector<std::string>> names = bus->Names(deadline, error);
  if (!names) return Fail(tool, error);
  // Every player is asked at once, and only for part of the time; one whose status is not known
  // by then is taken as not playing.
  const std::map<std::string, std::string> statuses =
      setting.empty() ? bus->PlaybackStatuses(Players(*names), started + kChoiceTimeout)
                      : std::map<std::string, std::string>{};
  const std::optional<std::string> player =
      ChoosePlayer(*names, setting, [&statuses](const std::string& name) {
        const auto found = statuses.find(name);
        return found != statuses.end() && found->second == "Playing";
      });
  if (!player) {
    return Fail(tool, setting.empty() ? "no MPRIS player on the session bus"
                                      : "no player " + setting + " on the session bus");
  }
  if (!Perform(*bus, *player, *command, folders.state, deadline, error)) return Fail(tool, error);
  return 0;
}

}  // namespace media_tool
