/*
 * Replays a script's steps against a small model of what is loaded, plugged and running, and
 * reports each rule a step breaks before anything is run. CheckScript builds a fresh ScriptState,
 * whose Check hands each command to the Visit overload for its type. The overloads test the model,
 * report through Error, and then change the model as the step would. An error does not stop the
 * pass, so the diagnostics come out in step order.
 */
#include "script/checker.h"

#include <limits>
#include <set>
#include <string>

#include <fmt/format.h>

namespace script {

const char* DeviceCallName(DeviceCall call) {
  switch (call) {
    case DeviceCall::kLoad:
      return "load";
    case DeviceCall::kStart:
      return "start";
    case DeviceCall::kStop:
      return "stop";
    case DeviceCall::kShutdown:
      return "shutdown";
    case DeviceCall::kUnload:
      // Leaves the switch for the final return, so the function returns a word on every path.
      break;
  }
  return "unload";
}

namespace {

// What the script has set up so far, as it would stand after each step.
class ScriptState {
 public:
  std::vector<Diagnostic> Check(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      // Set before the visit, because Error stamps its diagnostics with line_.
      line_ = step.line;
      // Overload resolution picks the Visit, so a command type added to the variant needs an
      // overload here to compile.
      std::visit([this](const auto& command) { Visit(command); }, step.command);
    }
    // Moves the list out, so a ScriptState serves for one Check.
    return std::move(errors_);
  }

 private:
  void Error(std::string message) { errors_.push_back({line_, std::move(message)}); }

  void NeedDevice(std::string_view command) {
    if (!loaded_) Error(fmt::format("'{}' needs the device: 'load' it first", command));
  }

  void NeedPlugged(const std::string& id) {
    if (plugged_.count(id) == 0) Error(fmt::format("no device {} is plugged", id));
  }

  void NeedRunning(team_id team) {
    if (running_.count(team) == 0) {
      Error(fmt::format("team {} is not running: add it with 'app' first", team));
    }
  }

  void Visit(const CallDevice& command) {
    if (command.call == DeviceCall::kLoad) {
      if (loaded_) Error("the device is loaded already: 'unload' it first");
      loaded_ = true;
      return;
    }
    NeedDevice(DeviceCallName(command.call));
    if (command.call == DeviceCall::kUnload) loaded_ = false;
  }
  void Visit(const ControlDevice&) { NeedDevice("control"); }

  void Visit(const PlugDevice& command) {
    // A refused insert leaves the set as it was: after two plugs of one ID, a single unplug
    // removes it.
    if (!plugged_.insert(command.id).second) {
      Error(fmt::format("device {} is plugged already", command.id));
    }
  }
  void Visit(const UnplugDevice& command) {
    NeedPlugged(command.id);
    plugged_.erase(command.id);
  }
  void Visit(const QueueReport& command) { NeedPlugged(command.id); }
  void Visit(const QueueFailures& command) { NeedPlugged(command.id); }
  void Visit(const RefuseControl& command) { NeedPlugged(command.id); }
  void Visit(const SyncReaders& command) {
    if (command.id) NeedPlugged(*command.id);
  }

  void Visit(const AddApp& command) {
    if (!running_.insert(command.team).second) {
      Error(fmt::format("team {} is running already", command.team));
    }
  }
  void Visit(const QuitApp& command) {
    NeedRunning(command.team);
    running_.erase(command.team);
  }
  void Visit(const SetActiveApp& command) {
    if (command.team) NeedRunning(*command.team);
  }
  void Visit(const AddServerWindow& command) { NeedRunning(command.team); }
  void Visit(const AddScriptWindow& command) { NeedRunning(command.team); }

  void Visit(const AdvanceClock& command) {
    // Compares with the room left, since adding first could overflow a signed value. With 5
    // microseconds left, an advance of 5 passes, while 6 is reported and leaves the clock
    // unchanged.
    if (command.microseconds > std::numeric_limits<bigtime_t>::max() - clock_) {
      Error("the virtual clock would run past its end");
      return;
    }
    clock_ += command.microseconds;
  }

  // Commands that any state allows.
  void Visit(const SetPreference&) {}
  void Visit(const SetModifiers&) {}
  void Visit(const WriteFile&) {}
  void Visit(const RemoveFile&) {}
  void Visit(const SetWorkspaces&) {}
  void Visit(const Sleep&) {}

  int line_ = 0;
  bool loaded_ = false;
  std::set<std::string> plugged_;
  std::set<team_id> running_;
  bigtime_t clock_ = 0;
  std::vector<Diagnostic> errors_;
};

}  // namespace

std::vector<Diagnostic> CheckScript(const std::vector<Step>& steps) {
  return ScriptState().Check(steps);
}

}  // namespace script
