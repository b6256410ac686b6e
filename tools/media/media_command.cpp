/*
 * Turns a tool's argument words into a Command, and a Command's kind back into the name of the
 * player method that carries it out. ParseCommand picks the parser of the given tool; both parsers
 * hand the plain playback words to Transport and deal with volume themselves. Nothing here reports
 * an error: an empty result is the whole signal, and the caller prints the usage line.
 */
#include "media_command.h"

#include <charconv>

namespace media_tool {
namespace {

// A whole number of percent, 0 to 100, written as plain digits.
std::optional<double> Percent(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The empty test stands first because front() needs a character. Comparing end with the end of
  // the text refuses trailing characters, as in "5%", and the sign test is what refuses "-0",
  // which parses to a valid 0.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
      value > 100 || text.front() == '+' || text.front() == '-') {
    return std::nullopt;
  }
  // "5" becomes 0.05, the fraction of full volume that volume_step holds.
  return value / 100.0;
}

std::optional<Command> Transport(std::string_view word, bool has_pause) {
  using Kind = Command::Kind;
  if (word == "next") return Command{Kind::kNext};
  if (word == "prev") return Command{Kind::kPrevious};
  if (word == "stop") return Command{Kind::kStop};
  if (word == "play") return Command{Kind::kPlay};
  // With has_pause false, as ParseSpctrl passes it, "pause" falls through to the empty result.
  if (word == "pause" && has_pause) return Command{Kind::kPause};
  return std::nullopt;
}

std::optional<Command> ParseClr(const std::vector<std::string_view>& arguments) {
  // The number of words picks the form, so "ivolume" without a number and "next 5" are both
  // refused.
  if (arguments.size() == 1) return Transport(arguments[0], true);
  if (arguments.size() != 2) return std::nullopt;
  const std::optional<double> step = Percent(arguments[1]);
  if (!step) return std::nullopt;
  if (arguments[0] == "ivolume") return Command{Command::Kind::kVolumeStep, *step};
  // "dvolume 5" gives a step of -0.05; the sign alone carries the direction.
  if (arguments[0] == "dvolume") return Command{Command::Kind::kVolumeStep, -*step};
  return std::nullopt;
}

std::optional<Command> ParseSpctrl(const std::vector<std::string_view>& arguments) {
  if (arguments.size() != 1) return std::nullopt;
  const std::string_view word = arguments[0];
  if (word == "mute") return Command{Command::Kind::kMute};
  if (word == "vol+") return Command{Command::Kind::kVolumeStep, kSpctrlVolumeStep};
  if (word == "vol-") return Command{Command::Kind::kVolumeStep, -kSpctrlVolumeStep};
  return Transport(word, false);
}

}  // namespace

const char* ToolName(Tool tool) {
  return tool == Tool::kClr ? "clr" : "spctrl";
}

const char* PlayerVariable(Tool tool) {
  return tool == Tool::kClr ? "CLR_PLAYER" : "SPCTRL_PLAYER";
}

const char* Usage(Tool tool) {
  return tool == Tool::kClr ? "usage: clr next|prev|stop|play|pause|ivolume N|dvolume N"
                            : "usage: spctrl next|prev|stop|play|mute|vol+|vol-";
}

std::optional<Command> ParseCommand(Tool tool, const std::vector<std::string_view>& arguments) {
  return tool == Tool::kClr ? ParseClr(arguments) : ParseSpctrl(arguments);
}

const char* PlayerMethod(Command::Kind kind) {
  switch (kind) {
    case Command::Kind::kNext:
      return "Next";
    case Command::Kind::kPrevious:
      return "Previous";
    case Command::Kind::kStop:
      return "Stop";
    case Command::Kind::kPlay:
      return "Play";
    case Command::Kind::kPause:
      return "Pause";
    // These kinds have no single method to call; the null sends Perform on to read and set the
    // volume.
    case Command::Kind::kVolumeStep:
    case Command::Kind::kMute:
      break;
  }
  return nullptr;
}

}  // namespace media_tool
