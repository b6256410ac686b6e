// The command lines the two media tools take: exactly the words the add-on's media buttons pass.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace media_tool {

enum class Tool { kClr, kSpctrl };

struct Command {
  enum class Kind { kNext, kPrevious, kStop, kPlay, kPause, kVolumeStep, kMute };
  Kind kind;
  double volume_step = 0;  // kVolumeStep: the change, as a fraction of full volume (1.0)
};

// spctrl's vol+ and vol- step by as much as the add-on's clr lines do.
inline constexpr double kSpctrlVolumeStep = 0.05;

const char* ToolName(Tool tool);
// The environment variable that names the player the tool drives.
const char* PlayerVariable(Tool tool);
// One line: what the tool accepts.
const char* Usage(Tool tool);

// Null for anything but one of the tool's commands.
std::optional<Command> ParseCommand(Tool tool, const std::vector<std::string_view>& arguments);

// The MPRIS method of a transport command (Next, Previous, Stop, Play, Pause); null otherwise.
const char* PlayerMethod(Command::Kind kind);

}  // namespace media_tool
