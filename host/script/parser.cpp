/*
 * Turns script text into steps, or into diagnostics tied to line numbers. ParseScript cuts the
 * text into lines, and ParseLine lexes each one, finds its command in kCommands and passes the
 * remaining words to that command's parser as an Arguments. The parsers take words from the front,
 * and a LineError thrown at any depth ends just that line. CompileScript then has CheckScript
 * judge the steps together and, if they pass, moves the refusals into the plugs they belong to.
 */
#include "script/parser.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

#include "script/checker.h"
#include "script/lexer.h"
#include "script/values.h"

namespace script {
namespace {

// Held as int64 because Integer takes its bounds in that type and checks the range before a caller
// narrows the value.
constexpr int64 kInt32Min = std::numeric_limits<int32>::min();
constexpr int64 kInt32Max = std::numeric_limits<int32>::max();

// Carries only the message; ParseScript catches it and adds the line number.
struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The words after a command's name, taken one by one.
class Arguments {
 public:
  Arguments(std::string_view command, std::vector<Word> words)
      : command_(command), words_(std::move(words)) {}

  // The reference stays good as long as the Arguments does: words_ never grows, and TakeTrailing
  // removes only words not yet taken. Whether the word was quoted makes no difference here.
  const std::string& Take(std::string_view what) {
    if (next_ >= words_.size()) throw LineError(fmt::format("'{}' needs {}", command_, what));
    return words_[next_++].text;
  }

  // Null once the words run out, which is what ends the loops in ParsePlug and ParseReport.
  const std::string* TakeIfAny() { return next_ < words_.size() ? &words_[next_++].text : nullptr; }

  // Cannot wrap below zero: next_ moves only after a check against the size, and TakeTrailing pops
  // only while a word is left.
  size_t Left() const { return words_.size() - next_; }

  // Takes the next word when it is the bare word `keyword`.
  bool TakeKeyword(std::string_view keyword) {
    if (next_ >= words_.size() || words_[next_].quoted || words_[next_].text != keyword) {
      return false;
    }
    ++next_;
    return true;
  }

  // Removes a last bare word equal to `keyword`.
  bool TakeTrailing(std::string_view keyword) {
    // The Left check comes first, so a word already taken is not removed and back() is not called
    // on an empty vector.
    if (Left() == 0 || words_.back().quoted || words_.back().text != keyword) return false;
    words_.pop_back();
    return true;
  }

  // A parser that takes a fixed number of words has to finish with this, or extra words on the
  // line would be dropped without a message.
  void End() const {
    if (next_ < words_.size()) {
      throw LineError(
          fmt::format("unexpected {} after '{}'", MentionWord(words_[next_].text), command_));
    }
  }

  // `what` serves two messages: a missing word gives "'quit' needs a team", a bad one gives "a
  // team: " followed by the reason.
  int64 Integer(std::string_view what, int64 min, int64 max) {
    std::string error;
    const std::optional<int64> value = ParseInteger(Take(what), min, max, error);
    if (!value) throw LineError(fmt::format("{}: {}", what, error));
    return *value;
  }

  bigtime_t Duration() {
    std::string error;
    const std::optional<bigtime_t> value = ParseDuration(Take("a duration"), error);
    if (!value) throw LineError(error);
    return *value;
  }

  // Zero and negative numbers are refused, so a team in a parsed command is at least 1.
  team_id Team() { return static_cast<team_id>(Integer("a team", 1, kInt32Max)); }

  std::string DeviceId() {
    const std::string& id = Take("a device ID");
    if (!IsDeviceId(id)) {
      throw LineError(fmt::format("{} is not a device ID (1 to 64 letters, digits or _ . : -)",
                                  MentionWord(id)));
    }
    return id;
  }

  std::string BootPath() {
    const std::string& path = Take("a path");
    // 6 is the length of "/boot/" itself, so the bare directory is refused while "/boot/a" passes.
    if (!path.starts_with("/boot/") || path.size() == 6) {
      throw LineError(fmt::format("{} is not a file under /boot/", MentionWord(path)));
    }
    return path;
  }

  Frame FrameCoordinates() {
    Frame frame{};
    // Each call consumes the next word, so the order of these statements is the order of the edges
    // on the line.
    frame.left = static_cast<int32>(Integer("a left edge", kInt32Min, kInt32Max));
    frame.top = static_cast<int32>(Integer("a top edge", kInt32Min, kInt32Max));
    frame.right = static_cast<int32>(Integer("a right edge", kInt32Min, kInt32Max));
    frame.bottom = static_cast<int32>(Integer("a bottom edge", kInt32Min, kInt32Max));
    return frame;
  }

  const std::string& command() const { return command_; }

 private:
  std::string command_;
  std::vector<Word> words_;
  size_t next_ = 0;
};

Command ParsePreference(Arguments& args) {
  const std::string& name = args.Take("a preference: click_speed, mouse_speed or mouse_accel");
  SetPreference preference{};
  // The 32-bit range holds for the two mouse preferences; click_speed widens it to all of int64.
  int64 min = kInt32Min;
  int64 max = kInt32Max;
  if (name == "click_speed") {
    preference.which = PreferenceName::kClickSpeed;
    min = std::numeric_limits<int64>::min();
    max = std::numeric_limits<int64>::max();
  } else if (name == "mouse_speed") {
    preference.which = PreferenceName::kMouseSpeed;
  } else if (name == "mouse_accel") {
    preference.which = PreferenceName::kMouseAcceleration;
  } else {
    throw LineError(fmt::format("unknown preference {} (click_speed, mouse_speed or mouse_accel)",
                                MentionWord(name)));
  }
  // Tried before the number, since Integer would refuse the word. A quoted "fail" is not the
  // keyword and goes on to Integer.
  if (args.TakeKeyword("fail")) {
    preference.value = std::nullopt;
  } else {
    preference.value = args.Integer("a value or fail", min, max);
  }
  args.End();
  return preference;
}

Command ParseModifiers(Arguments& args) {
  // The int64 bounds cover exactly the values of uint32, so the cast loses nothing and -1 is an
  // error instead of a full mask.
  const auto mask = static_cast<uint32>(args.Integer("a modifier mask", 0, 0xFFFFFFFF));
  args.End();
  return SetModifiers{mask};
}

Command ParseAdvance(Arguments& args) {
  const bigtime_t duration = args.Duration();
  args.End();
  return AdvanceClock{duration};
}

Command ParseFile(Arguments& args) {
  std::string path = args.BootPath();
  std::string content = args.Take("the file's content");
  args.End();
  return WriteFile{std::move(path), std::move(content)};
}

Command ParseRemove(Arguments& args) {
  std::string path = args.BootPath();
  args.End();
  return RemoveFile{std::move(path)};
}

Command ParseWorkspaces(Arguments& args) {
  const auto count = static_cast<int32>(args.Integer("a workspace count", 1, kMaxWorkspaces));
  // Workspaces count from 0 and the bound depends on the count just read: with a count of 4, the
  // current one may be 0 to 3.
  const auto current = static_cast<int32>(args.Integer("the current workspace", 0, count - 1));
  args.End();
  return SetWorkspaces{count, current};
}

Command ParseApp(Arguments& args) {
  const team_id team = args.Team();
  std::string signature = args.Take("a signature");
  args.End();
  return AddApp{team, std::move(signature)};
}

Command ParseQuit(Arguments& args) {
  const team_id team = args.Team();
  args.End();
  return QuitApp{team};
}

Command ParseActive(Arguments& args) {
  // Starts without a team, so the keyword `none` needs no more work; any other word has to be a
  // team number.
  SetActiveApp active{std::nullopt};
  if (!args.TakeKeyword("none")) active.team = args.Team();
  args.End();
  return active;
}

Command ParseWindow(Arguments& args) {
  const team_id team = args.Team();
  std::string name = args.Take("a window name");
  const Frame frame = args.FrameCoordinates();
  args.End();
  return AddServerWindow{team, std::move(name), frame};
}

Command ParseScriptWindow(Arguments& args) {
  ScriptAnswer answer = ScriptAnswer::kNormal;
  // The answer word stands last, so it comes off before the words are taken from the front. Only
  // one is removed: with both `noresult` and `noreply` at the end, the other stays behind and End
  // reports it.
  if (args.TakeTrailing("noresult")) {
    answer = ScriptAnswer::kNoResult;
  } else if (args.TakeTrailing("noreply")) {
    answer = ScriptAnswer::kNoReply;
  }
  const team_id team = args.Team();
  std::string title = args.Take("a window title");
  const Frame frame = args.FrameCoordinates();
  args.End();
  return AddScriptWindow{team, std::move(title), frame, answer};
}

// The call is a template argument, so that each instance has the plain signature kCommands stores
// and the five device words can share one body.
template <DeviceCall call>
Command ParseDeviceCall(Arguments& args) {
  args.End();
  return CallDevice{call};
}

Command ParseControl(Arguments& args) {
  const auto code = static_cast<uint32>(args.Integer("a control code", 0, 0xFFFFFFFF));
  args.End();
  return ControlDevice{code};
}

// One key=value option of `plug`, applied to the device description.
void ApplyPlugOption(const std::string& option, DeviceSpec& spec) {
  // Without an equals sign the position is npos, and the whole option becomes the key.
  const size_t equals = option.find('=');
  const std::string key = option.substr(0, equals);
  // The npos case needs its own branch: npos + 1 wraps to 0, and the value would then be the whole
  // option.
  const std::string value = equals == std::string::npos ? std::string() : option.substr(equals + 1);
  // Returns only if the value is in the list, so the code after a call can tell two choices apart
  // with one comparison. Otherwise the message spells out the choices, such as "config=none or
  // config=fail". A bare `init` has no value and matches none.
  auto expect = [&](std::initializer_list<std::string_view> allowed) {
    if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return;
    std::string choices;
    for (std::string_view choice : allowed) {
      choices += choices.empty() ? "" : " or ";
      choices += fmt::format("{}={}", key, choice);
    }
    throw LineError(fmt::format("bad option {}: use {}", MentionWord(option), choices));
  };
  if (key == "vendor" || key == "packet") {
    std::string error;
    // The upper bound is the largest uint16, so the cast to either field keeps the number.
    const std::optional<int64> number = ParseInteger(value, 0, 0xFFFF, error);
    if (!number) throw LineError(fmt::format("bad option {}: {}", MentionWord(option), error));
    (key == "vendor" ? spec.vendor : spec.packet_size) = static_cast<uint16>(*number);
  } else if (key == "init") {
    expect({"fail"});
    spec.open_fails = true;
  } else if (key == "config") {
    expect({"none", "fail"});
    spec.configuration = value == "none" ? ConfigurationKind::kNone : ConfigurationKind::kRefused;
  } else if (key == "interface") {
    expect({"none"});
    spec.has_interface = false;
  } else if (key == "endpoint") {
    expect({"none"});
    spec.has_endpoint = false;
  } else if (key == "type") {
    expect({"interrupt", "bulk"});
    spec.bulk = value == "bulk";
  } else if (key == "dir") {
    expect({"in", "out"});
    spec.input = value == "in";
  } else if (key == "control") {
    expect({"fail"});
    spec.control_fails = true;
  } else {
    throw LineError(fmt::format(
        "unknown option {} for 'plug' (vendor= init= config= interface= endpoint= type= dir= "
        "packet= control=)",
        MentionWord(option)));
  }
}

// Needs no End, since the loop takes every word left on the line. With no options, the spec keeps
// its defaults.
Command ParsePlug(Arguments& args) {
  PlugDevice plug{args.DeviceId(), {}};
  std::vector<std::string> keys;
  while (const std::string* option = args.TakeIfAny()) {
    // Compared by key alone, so `type=bulk type=interrupt` is refused instead of the later one
    // winning.
    const std::string key = option->substr(0, option->find('='));
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
      // The key can be printed as it is: only keys that ApplyPlugOption accepted get into the
      // list, so a match is a known option name.
      throw LineError(fmt::format("option {}= given twice", key));
    }
    ApplyPlugOption(*option, plug.spec);
    keys.push_back(key);
  }
  return plug;
}

Command ParseUnplug(Arguments& args) {
  UnplugDevice unplug{args.DeviceId()};
  args.End();
  return unplug;
}

Command ParseReport(Arguments& args) {
  // Comes off before the count below, which would otherwise take it for a byte: `report m 01 00
  // nowait` leaves two words after the ID.
  const bool nowait = args.TakeTrailing("nowait");
  QueueReport report{args.DeviceId(), {}, !nowait};
  if (args.Left() < 1 || args.Left() > 4) {
    throw LineError(fmt::format("'report' takes 1 to 4 hex bytes, not {}", args.Left()));
  }
  while (const std::string* word = args.TakeIfAny()) {
    std::string error;
    const std::optional<uint8> byte = ParseHexByte(*word, error);
    if (!byte) throw LineError(error);
    report.bytes.push_back(*byte);
  }
  return report;
}

Command ParseFail(Arguments& args) {
  // Removed first, so `fail nowait` has no word left for the device ID and is refused.
  const bool nowait = args.TakeTrailing("nowait");
  QueueFailures failures{args.DeviceId(), 1, !nowait};
  // The count is optional and stays 1 when left out.
  if (args.Left() > 0) {
    failures.count = static_cast<int32>(args.Integer("a count", 1, kMaxFailureCount));
  }
  args.End();
  return failures;
}

Command ParseRefuse(Arguments& args) {
  RefuseControl refusal{args.DeviceId()};
  // The number has to be given, as Integer throws when the word is missing. It starts at 1 because
  // transfers are numbered from 1.
  refusal.number =
      static_cast<int32>(args.Integer("a transfer number", 1, std::numeric_limits<int32>::max()));
  args.End();
  return refusal;
}

Command ParseSync(Arguments& args) {
  SyncReaders sync;
  // With no word, the ID stays unset, which stands for every reader.
  if (args.Left() > 0) sync.id = args.DeviceId();
  args.End();
  return sync;
}

Command ParseSleep(Arguments& args) {
  const bigtime_t duration = args.Duration();
  args.End();
  return Sleep{duration};
}

struct CommandSpec {
  std::string_view name;
  Command (*parse)(Arguments&);
};

// The array's size follows from its rows, so a new command needs just its parser and a row here.
// The names of the device calls must match DeviceCallName, which the checker uses to quote the
// command in its messages.
constexpr std::array kCommands = {
    CommandSpec{"pref", ParsePreference},
    CommandSpec{"modifiers", ParseModifiers},
    CommandSpec{"advance", ParseAdvance},
    CommandSpec{"file", ParseFile},
    CommandSpec{"remove", ParseRemove},
    CommandSpec{"workspaces", ParseWorkspaces},
    CommandSpec{"app", ParseApp},
    CommandSpec{"quit", ParseQuit},
    CommandSpec{"active", ParseActive},
    CommandSpec{"window", ParseWindow},
    CommandSpec{"script-window", ParseScriptWindow},
    CommandSpec{"load", ParseDeviceCall<DeviceCall::kLoad>},
    CommandSpec{"start", ParseDeviceCall<DeviceCall::kStart>},
    CommandSpec{"stop", ParseDeviceCall<DeviceCall::kStop>},
    CommandSpec{"shutdown", ParseDeviceCall<DeviceCall::kShutdown>},
    CommandSpec{"control", ParseControl},
    CommandSpec{"unload", ParseDeviceCall<DeviceCall::kUnload>},
    CommandSpec{"plug", ParsePlug},
    CommandSpec{"unplug", ParseUnplug},
    CommandSpec{"report", ParseReport},
    CommandSpec{"fail", ParseFail},
    CommandSpec{"refuse", ParseRefuse},
    CommandSpec{"sync", ParseSync},
    CommandSpec{"sleep", ParseSleep},
};

// The command on one line, none for a blank or comment line; throws LineError.
std::optional<Command> ParseLine(std::string_view line) {
  LexedLine lexed = LexLine(line);
  // Checked before the words, because a line that fails partway still holds the words before the
  // error.
  if (!lexed.error.empty()) throw LineError(lexed.error);
  if (lexed.words.empty()) return std::nullopt;
  // A copy, since the first word is erased below while the name is still needed. Its quoted flag
  // is not looked at, so a quoted command name works like a bare one.
  const std::string name = lexed.words.front().text;
  const auto spec = std::find_if(kCommands.begin(), kCommands.end(),
                                 [&](const CommandSpec& command) { return command.name == name; });
  if (spec == kCommands.end())
    throw LineError(fmt::format("unknown command {}", MentionWord(name)));
  lexed.words.erase(lexed.words.begin());
  Arguments args(name, std::move(lexed.words));
  return spec->parse(args);
}

}  // namespace

ParsedScript ParseScript(std::string_view text) {
  ParsedScript parsed;
  int line_number = 0;
  while (!text.empty()) {
    // Counts blank and comment lines too, so that the numbers match the script's own lines.
    ++line_number;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline takes all the text that is left. A newline at the very end
    // leaves nothing, so it adds no extra line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    try {
      if (std::optional<Command> command = ParseLine(line)) {
        parsed.steps.push_back({line_number, std::move(*command)});
      }
    } catch (const LineError& error) {
      // The bad line adds no step and the loop goes on, so one pass reports every line that does
      // not read.
      parsed.errors.push_back({line_number, error.what()});
    }
  }
  return parsed;
}

namespace {

// Gives each `refuse` line to the plug of the device it names: the replay's device must know
// before its first transfer which ones fail, and a recording can only write a refusal after it.
void AttachRefusals(std::vector<Step>& steps) {
  // Points into the steps themselves, which holds because the loop changes steps in place and
  // never adds or removes one.
  std::map<std::string, PlugDevice*> plugs;
  for (Step& step : steps) {
    if (auto* plug = std::get_if<PlugDevice>(&step.command)) {
      // A later plug of the same ID replaces the earlier one, so each refusal goes to the latest
      // plug above it: plug m, refuse m 1, unplug m, plug m, refuse m 2 gives 1 to the first plug
      // and 2 to the second.
      plugs[plug->id] = plug;
    } else if (const auto* refusal = std::get_if<RefuseControl>(&step.command)) {
      // at() would throw for an ID without an earlier plug; CheckScript has already reported such
      // a script. Repeating a number changes nothing, as the set keeps it once.
      plugs.at(refusal->id)->spec.refused_controls.insert(refusal->number);
    }
  }
}

}  // namespace

ParsedScript CompileScript(std::string_view text) {
  ParsedScript parsed = ParseScript(text);
  // Skipped after a reading error, because the missing step would cause false reports: with a bad
  // `app` line, each `window` of that team would seem to name a team that is not running.
  if (parsed.errors.empty()) parsed.errors = CheckScript(parsed.steps);
  // Runs only on a script that passed the check, which is what lets AttachRefusals look up plugs
  // without a test of its own.
  if (parsed.errors.empty()) AttachRefusals(parsed.steps);
  return parsed;
}

}  // namespace script
