/*
 * Spells a command as one script line, without a line end, by visiting it with LineWriter. Free
 * text goes through Quote or SpellWord, so that blanks, quotes and line breaks in it survive being
 * read back by LexLine. Options at their default are mostly left out, and each optional part
 * brings its own leading space so that the parts can simply be joined.
 */
#include "script/writer.h"

#include <fmt/format.h>

#include "script/lexer.h"

namespace script {
namespace {

const char* PreferenceWord(PreferenceName which) {
  switch (which) {
    case PreferenceName::kClickSpeed:
      return "click_speed";
    case PreferenceName::kMouseSpeed:
      return "mouse_speed";
    case PreferenceName::kMouseAcceleration:
      break;
  }
  return "mouse_accel";
}

std::string FrameWords(const Frame& frame) {
  return fmt::format("{} {} {} {}", frame.left, frame.top, frame.right, frame.bottom);
}

// Builds the options that follow the id, starting with the vendor, which is written even at its
// default. The refused control transfers in the spec are not written here, because they are
// declared by `refuse` lines, which RefuseControl steps produce.
std::string PlugOptions(const DeviceSpec& spec) {
  const DeviceSpec defaults;
  std::string options = fmt::format(" vendor=0x{:04X}", spec.vendor);
  if (spec.open_fails) options += " init=fail";
  if (spec.configuration == ConfigurationKind::kNone) options += " config=none";
  if (spec.configuration == ConfigurationKind::kRefused) options += " config=fail";
  if (!spec.has_interface) options += " interface=none";
  if (!spec.has_endpoint) options += " endpoint=none";
  // A refused configuration still counts as having an endpoint; only an absent one does not.
  const bool has_endpoint =
      spec.configuration != ConfigurationKind::kNone && spec.has_interface && spec.has_endpoint;
  // The endpoint's details are spelled out whenever there is an endpoint. Without one they appear
  // only where they differ from the defaults, so a bulk type set beside `endpoint=none` is kept,
  // while an untouched spec adds nothing.
  if (has_endpoint || spec.bulk != defaults.bulk) {
    options += spec.bulk ? " type=bulk" : " type=interrupt";
  }
  if (has_endpoint || spec.input != defaults.input) options += spec.input ? " dir=in" : " dir=out";
  if (has_endpoint || spec.packet_size != defaults.packet_size) {
    options += fmt::format(" packet={}", spec.packet_size);
  }
  if (spec.control_fails) options += " control=fail";
  return options;
}

// Waiting is the default in the commands, so only its absence needs a word.
std::string Wait(bool wait) {
  return wait ? "" : " nowait";
}

// Needs an overload for each alternative of Command, or the visit below does not compile.
struct LineWriter {
  std::string operator()(const SetPreference& c) const {
    return fmt::format("pref {} {}", PreferenceWord(c.which),
                       c.value ? std::to_string(*c.value) : "fail");
  }
  std::string operator()(const SetModifiers& c) const {
    return fmt::format("modifiers 0x{:x}", c.mask);
  }
  std::string operator()(const AdvanceClock& c) const {
    // Written in microseconds, the unit the command holds, so no precision is lost; sleep does the
    // same.
    return fmt::format("advance {}us", c.microseconds);
  }
  std::string operator()(const WriteFile& c) const {
    // The content is quoted even when it is a plain word, so empty content still yields a word,
    // and its line breaks become escapes that keep the command on one line.
    return fmt::format("file {} {}", SpellWord(c.path), Quote(c.content));
  }
  std::string operator()(const RemoveFile& c) const { return "remove " + SpellWord(c.path); }
  std::string operator()(const SetWorkspaces& c) const {
    return fmt::format("workspaces {} {}", c.count, c.current);
  }
  std::string operator()(const AddApp& c) const {
    return fmt::format("app {} {}", c.team, Quote(c.signature));
  }
  std::string operator()(const QuitApp& c) const { return fmt::format("quit {}", c.team); }
  std::string operator()(const SetActiveApp& c) const {
    return c.team ? fmt::format("active {}", *c.team) : "active none";
  }
  std::string operator()(const AddServerWindow& c) const {
    return fmt::format("window {} {} {}", c.team, Quote(c.name), FrameWords(c.frame));
  }
  std::string operator()(const AddScriptWindow& c) const {
    // A normal answer adds no word.
    const char* answer = c.answer == ScriptAnswer::kNoResult  ? " noresult"
                         : c.answer == ScriptAnswer::kNoReply ? " noreply"
                                                              : "";
    return fmt::format("script-window {} {} {}{}", c.team, Quote(c.title), FrameWords(c.frame),
                       answer);
  }
  std::string operator()(const CallDevice& c) const { return DeviceCallName(c.call); }
  std::string operator()(const ControlDevice& c) const { return fmt::format("control {}", c.code); }
  std::string operator()(const PlugDevice& c) const { return "plug " + c.id + PlugOptions(c.spec); }
  std::string operator()(const UnplugDevice& c) const { return "unplug " + c.id; }
  std::string operator()(const QueueReport& c) const {
    std::string line = "report " + c.id;
    // Two digits per byte, with a leading zero: 5 becomes 05.
    for (const uint8 byte : c.bytes) line += fmt::format(" {:02x}", byte);
    return line + Wait(c.wait);
  }
  std::string operator()(const QueueFailures& c) const {
    // A single failure is the default count, so the number is left out: a count of 1 without
    // waiting gives `fail ID nowait`, and a count of 3 gives `fail ID 3 nowait`.
    const std::string count = c.count == 1 ? "" : fmt::format(" {}", c.count);
    return "fail " + c.id + count + Wait(c.wait);
  }
  std::string operator()(const RefuseControl& c) const {
    return fmt::format("refuse {} {}", c.id, c.number);
  }
  // Without an id the bare word stands for all readers.
  std::string operator()(const SyncReaders& c) const { return c.id ? "sync " + *c.id : "sync"; }
  std::string operator()(const Sleep& c) const { return fmt::format("sleep {}us", c.microseconds); }
};

}  // namespace

std::string WriteCommand(const Command& command) {
  return std::visit(LineWriter{}, command);
}

}  // namespace script
