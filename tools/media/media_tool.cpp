/*
 * Runs one command from argument words to exit status. RunMediaTool parses first, so bad arguments
 * end before the bus is touched, then finds the folders and the player setting, opens the session
 * bus, chooses a player from the names on it and hands over to Perform. Perform either calls a
 * player method or reads the volume, works out a new one and sets it. Errors travel up as text in
 * one shared string, which Fail prints under the tool's name.
 */
#include "media_tool.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

// Runs `command` on `player`; false after saying why in `error`.
bool Perform(MprisBus& bus, const std::string& player, const Command& command,
             const std::optional<fs::path>& state_folder, std::string& error) {
  if (const char* method = PlayerMethod(command.kind)) return bus.Call(player, method, error);
  const std::optional<double> volume = bus.Volume(player, error);
  if (!volume) return false;
  if (command.kind == Command::Kind::kVolumeStep) {
    return bus.SetVolume(player, SteppedVolume(*volume, command.volume_step), error);
  }
  // Without a state folder the map starts empty and is not written, so unmuting a silent player
  // sets full volume.
  KeptVolumes kept = state_folder ? ReadKeptVolumes(*state_folder) : KeptVolumes{};
  const auto found = kept.find(player);
  const MuteStep step =
      Mute(*volume, found == kept.end() ? std::nullopt : std::optional<double>(found->second));
  // The player comes before the file: if it refuses the new volume, the kept entry stays as it
  // was.
  if (!bus.SetVolume(player, step.volume, error)) return false;
  if (step.kept) {
    kept[player] = *step.kept;
  } else {
    // The entry lasts for one mute only. At volume 0.4, the first mute keeps 0.4 and sets 0; the
    // second reads 0, sets 0.4 and drops the entry.
    kept.erase(player);
  }
  if (state_folder && !WriteKeptVolumes(*state_folder, kept)) {
    error = "cannot keep the volume in " + state_folder->string();
    return false;
  }
  return true;
}

}  // namespace

int RunMediaTool(Tool tool, int argc, char** argv) {
  // Skips the program name; with argc 0 the range is empty instead of starting past its end.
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

  std::string error;
  std::unique_ptr<MprisBus> bus = MprisBus::OpenSession(error);
  if (!bus) return Fail(tool, error);
  const std::optional<std::vector<std::string>> names = bus->Names(error);
  if (!names) return Fail(tool, error);
  // A player whose status cannot be read is taken as not playing.
  const std::optional<std::string> player =
      ChoosePlayer(*names, setting, [&bus](const std::string& name) {
        std::string ignored;
        return bus->PlaybackStatus(name, ignored) == "Playing";
      });
  if (!player) {
    return Fail(tool, setting.empty() ? "no MPRIS player on the session bus"
                                      : "no player " + setting + " on the session bus");
  }
  if (!Perform(*bus, *player, *command, folders.state, error)) return Fail(tool, error);
  return 0;
}

}  // namespace media_tool
